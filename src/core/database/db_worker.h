#pragma once

// The one background connection to the database. A QThread owns the
// SqlConnection; jobs run on it one after another in the order they were
// submitted, each to its end, so nothing interleaves inside a job. A
// transaction is one job whose whole body runs on the worker against
// `SqlConnection&`. Results and failures come back to the thread that owns the
// DbWorker (the interface thread) and are co_awaited there; a job's exception
// reaches the awaiting caller unchanged.
//
// Opening is lazy: the first job runs the opener (key, migration, set-up),
// then the opening hook, before its own body. Both run once; a failure of
// either fails that job and every later one with the same exception, and the
// opening is not tried again.
//
// Change tracking: SQLite itself tells which tables each job changed (rows
// removed by a foreign-key cascade included), and which tables a watched
// query read. When the worker has no more work (a burst of writes has ended)
// the changed tables are announced once, on the next event-loop turn, through
// `tablesChanged`; exactly the watched queries that read one of them re-run,
// so twenty writes in a row cost one re-run, not twenty.
//
// Usage, inside a coroutine:
//     std::vector<SqlValue> params{name};
//     auto rows = co_await db.query(QStringLiteral("SELECT id FROM tags WHERE name = ?"), params);
//     auto body = [entry](SqlConnection& c) { ...; };
//     co_await db.transaction(std::move(body));
// and anywhere:
//     auto tags = db.watch<QStringList>([](SqlConnection& c) { ... });
//
// Two traps of g++ 12 in coroutines: a lambda with captures written as a
// temporary inside a co_await expression is destroyed twice (memory
// corruption), and a braced list ({...}) inside a co_await expression does
// not compile. Name lambdas, parameter lists and table sets first, as above.

#include "core/database/sql_connection.h"
#include "core/di/async_value.h"
#include "core/di/notifier.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace velkaris {

using TableSet = QSet<QString>;

// A job submitted after `close()`.
class DatabaseClosedException : public std::runtime_error {
public:
    DatabaseClosedException() : std::runtime_error("the database connection is closed") {}
};

template <class T> class WatchedQuery;

namespace detail {

template <class R> struct DbJobState {
    using Stored = std::conditional_t<std::is_void_v<R>, bool, R>;
    std::optional<Stored> value;
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;
};

// The awaiter holds a plain pointer: the state outlives it, since the
// awaiting coroutine owns a reference for as long as it waits.
template <class R> struct DbJobAwaiter {
    DbJobState<R>* state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    void await_resume() const noexcept {}
};

template <class R> void completeJob(DbJobState<R>& state, std::exception_ptr error) {
    state.error = error;
    state.done = true;
    if (auto h = std::exchange(state.waiter, {}))
        h.resume();
}

// The coroutine half of DbWorker::run. It builds no closures: g++ 12
// mishandles closure temporaries in coroutines, so they stay in the plain
// functions that call this.
template <class R> QCoro::Task<R> awaitJob(std::shared_ptr<DbJobState<R>> state) {
    co_await DbJobAwaiter<R>{state.get()};
    if (state->error)
        std::rethrow_exception(state->error);
    if constexpr (!std::is_void_v<R>)
        co_return std::move(*state->value);
}

} // namespace detail

class DbWorker : public QObject {
    Q_OBJECT
public:
    // Opens the connection; runs on the worker thread on the first job.
    using Opener = std::function<std::unique_ptr<SqlConnection>()>;
    // Brings the freshly opened connection into shape (schema, migrations,
    // repair); runs on the worker once per opening, before any other job.
    using OpeningHook = std::function<void(SqlConnection&)>;

    explicit DbWorker(Opener opener, QObject* parent = nullptr);
    // Lets the queued jobs finish, then closes the connection on the worker.
    // An opening still under way is asked to stop: its waits for the key
    // store give up, and the jobs behind it fail at once. Completions that
    // had not reached this thread are dropped.
    ~DbWorker() override;

    // What the destructor does, for an owner that cannot be sure it holds the
    // last reference (a task still waiting at the end of the run): the queued
    // jobs run, the connection closes (folding its write-ahead log into the
    // file), and later jobs fail with DatabaseClosedException.
    void shutdown();

    // Registers the opening hook. Must be called before the first job;
    // afterwards it throws std::logic_error.
    void setOpeningHook(OpeningHook hook);

    // Runs `body(SqlConnection&)` on the worker and yields its result.
    template <class F>
    auto run(F&& body) -> QCoro::Task<std::invoke_result_t<std::decay_t<F>&, SqlConnection&>>;

    // Runs `body` inside BEGIN IMMEDIATE ... COMMIT as one job; any exception
    // rolls it back and reaches the caller.
    template <class F>
    auto transaction(F&& body) -> QCoro::Task<std::invoke_result_t<std::decay_t<F>&, SqlConnection&>> {
        return run([body = std::decay_t<F>(std::forward<F>(body))](SqlConnection& c) mutable {
            return c.transaction([&] { return body(c); });
        });
    }

    // One query, every row.
    QCoro::Task<std::vector<SqlRow>> query(const QString& sql, const std::vector<SqlValue>& params = {});
    // One statement; yields the number of changed rows.
    QCoro::Task<int> execute(const QString& sql, const std::vector<SqlValue>& params = {});

    // A query that re-runs after every burst of writes that changed a table
    // it read. The first run starts at once. Keep the returned object as long
    // as you listen to it.
    template <class T> std::shared_ptr<WatchedQuery<T>> watch(std::function<T(SqlConnection&)> query);

    // Closes the connection once the jobs before it are done; later jobs fail
    // with DatabaseClosedException.
    QCoro::Task<> close();

    // The low-level form of `run`: `body` runs on the worker, `done` later on
    // this object's thread with the job's failure or null.
    void submit(std::function<void(SqlConnection&)> body, std::function<void(std::exception_ptr)> done);

    // Jobs submitted whose completion has not yet come back.
    int pendingJobs() const { return m_pending; }

    // Announces the tables changed so far at once instead of on the next
    // turn, when no job is under way: for a caller whose burst of writes is
    // over and who goes on to lengthy work on this thread (building the next
    // screen), so that the watched queries re-run on the worker meanwhile.
    void announceChanges();

Q_SIGNALS:
    // The tables written by the burst of jobs that just ended.
    void tablesChanged(const QSet<QString>& tables);

private:
    struct Shared;
    void finishJob(const std::function<void(std::exception_ptr)>& done, std::exception_ptr error,
                   const TableSet& changed);
    void scheduleFlush();

    std::shared_ptr<Shared> m_shared;
    int m_pending = 0;
    TableSet m_changed;
    bool m_flushScheduled = false;
};

// The state of a watched query: loading, then its latest rows or failure.
// A failed re-run keeps the previous value.
template <class T> class WatchedQuery : public ValueNotifier<AsyncValue<T>> {
public:
    WatchedQuery(DbWorker& worker, std::function<T(SqlConnection&)> query)
        : ValueNotifier<AsyncValue<T>>(AsyncValue<T>::loading()), m_worker(&worker), m_query(std::move(query)) {
        QObject::connect(&worker, &DbWorker::tablesChanged, this, [this](const QSet<QString>& tables) {
            // Before the first run ends nobody knows what it reads yet.
            if (!m_readsKnown || tables.intersects(m_reads))
                refresh();
        });
        refresh();
    }

    // The tables the last run read (as SQLite reported them).
    const TableSet& reads() const { return m_reads; }
    // Times the query has run to its end (for diagnostics and tests).
    int runCount() const { return m_runs; }

    // Runs the query again now; while a run is under way, once more after it.
    void refresh() {
        if (!m_worker)
            return;
        if (m_running) {
            m_again = true;
            return;
        }
        m_running = true;
        auto result = std::make_shared<Outcome>();
        QPointer<WatchedQuery> self(this);
        m_worker->submit(
            [query = m_query, result](SqlConnection& c) {
                c.takeReadTables();
                result->value.emplace(query(c));
                result->reads = c.takeReadTables();
            },
            [self, result](std::exception_ptr error) {
                if (self)
                    self->finished(error, result);
            });
    }

private:
    struct Outcome {
        std::optional<T> value;
        TableSet reads;
    };

    void finished(std::exception_ptr error, const std::shared_ptr<Outcome>& result) {
        m_running = false;
        ++m_runs;
        if (error) {
            this->setState(this->state().failed(error));
        } else {
            if (!result->reads.isEmpty()) {
                m_reads = std::move(result->reads);
                m_readsKnown = true;
            }
            this->setState(AsyncValue<T>::data(std::move(*result->value)));
        }
        if (m_again) {
            m_again = false;
            refresh();
        }
    }

    QPointer<DbWorker> m_worker;
    TableSet m_reads;
    bool m_readsKnown = false;
    std::function<T(SqlConnection&)> m_query;
    bool m_running = false;
    bool m_again = false;
    int m_runs = 0;
};

template <class F>
auto DbWorker::run(F&& body) -> QCoro::Task<std::invoke_result_t<std::decay_t<F>&, SqlConnection&>> {
    using R = std::invoke_result_t<std::decay_t<F>&, SqlConnection&>;
    auto state = std::make_shared<detail::DbJobState<R>>();
    std::function<void(SqlConnection&)> job =
        [state, body = std::decay_t<F>(std::forward<F>(body))](SqlConnection& c) mutable {
            if constexpr (std::is_void_v<R>) {
                body(c);
                state->value.emplace(true);
            } else {
                state->value.emplace(body(c));
            }
        };
    std::function<void(std::exception_ptr)> done = [state](std::exception_ptr error) {
        detail::completeJob(*state, error);
    };
    submit(std::move(job), std::move(done));
    return detail::awaitJob<R>(std::move(state));
}

template <class T> std::shared_ptr<WatchedQuery<T>> DbWorker::watch(std::function<T(SqlConnection&)> query) {
    return std::make_shared<WatchedQuery<T>>(*this, std::move(query));
}

} // namespace velkaris
