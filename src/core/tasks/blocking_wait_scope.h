#pragma once

// Blocking waits of a worker thread that give up when the work they serve is
// abandoned. The database worker opens the file on its own thread, and the
// opening may wait a long time for the platform's key store; when the
// application quits meanwhile, the worker asks its opening to stop, and any
// wait below it that watches `current()` ends at once.
//
//     BlockingWaitScope scope(stopSource.get_token());   // on the worker
//     ...
//     std::condition_variable_any cv;                    // deep inside a call
//     cv.wait_for(lock, BlockingWaitScope::current(), timeout, ready);
//     BlockingWaitScope::throwIfAbandoned();

#include <stdexcept>
#include <stop_token>

namespace velkaris {

class BlockingWaitScope {
public:
    // The wait was abandoned because its owner stopped.
    class Abandoned : public std::runtime_error {
    public:
        Abandoned() : std::runtime_error("the wait was abandoned: the application is closing") {}
    };

    // Makes `token` the current stop token of this thread until destroyed.
    explicit BlockingWaitScope(std::stop_token token);
    ~BlockingWaitScope();
    BlockingWaitScope(const BlockingWaitScope&) = delete;
    BlockingWaitScope& operator=(const BlockingWaitScope&) = delete;

    // The stop token of this thread's innermost scope (one that never stops
    // outside any scope).
    static std::stop_token current();
    // Throws Abandoned when the current token asks to stop.
    static void throwIfAbandoned();

private:
    std::stop_token m_previous;
};

} // namespace velkaris
