#pragma once

// While it lives, a commit on the connection returns without waiting for the
// disk; the next commit that does wait takes it along. Only with the
// write-ahead log: the log is written in order, so a power loss may lose the
// last of these commits but never keeps a later commit without an earlier
// one. With the rollback journal every commit keeps waiting. For the steps of
// a longer write whose last step waits, so that the whole is on the disk
// when it ends, as before, with one wait instead of one per step.
//
// Runs on the database worker, around the transactions it concerns (a
// transaction already running would keep the setting it began with).

#include <cstdint>
#include <optional>

namespace velkaris {

class SqlConnection;

class SqlDeferredFlush {
public:
    explicit SqlDeferredFlush(SqlConnection& connection);
    ~SqlDeferredFlush();
    SqlDeferredFlush(const SqlDeferredFlush&) = delete;
    SqlDeferredFlush& operator=(const SqlDeferredFlush&) = delete;

private:
    SqlConnection& m_connection;
    std::optional<std::int64_t> m_restore; // the setting to put back
};

} // namespace velkaris
