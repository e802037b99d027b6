#include "core/database/db_worker.h"

#include "core/debug/velkaris_log.h"
#include "core/tasks/blocking_wait_scope.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <utility>
#include <vector>

namespace velkaris {

namespace {

struct Job {
    std::function<void(SqlConnection&)> body; // empty for a close request
    std::function<void(std::exception_ptr)> done;
};

// The workers whose threads may still run. An owner may never let go of its
// worker: a task still waiting when the run ends (its resumption was queued
// for a turn of the event loop that never came) keeps the services it holds,
// and with them the worker. Such workers are shut down when the application
// object goes, so that no worker thread outlives it and the program's static
// objects, which the connection's last steps still use.
struct LiveWorker {
    std::weak_ptr<void> shared;
    void (*shutdown)(const std::shared_ptr<void>& shared);
};

struct LiveWorkers {
    std::mutex mutex;
    std::vector<LiveWorker> all;
    bool routineAdded = false;
};

LiveWorkers& liveWorkers() {
    // Never destroyed: the post routine below runs before static objects go,
    // but a worker may still be made after it.
    static auto* live = new LiveWorkers;
    return *live;
}

void shutDownLiveWorkers() {
    std::vector<LiveWorker> workers;
    {
        LiveWorkers& live = liveWorkers();
        std::lock_guard<std::mutex> guard(live.mutex);
        workers.swap(live.all);
        live.routineAdded = false;
    }
    for (const LiveWorker& worker : workers) {
        if (const std::shared_ptr<void> shared = worker.shared.lock())
            worker.shutdown(shared);
    }
}

void addLiveWorker(LiveWorker worker) {
    LiveWorkers& live = liveWorkers();
    bool addRoutine = false;
    {
        std::lock_guard<std::mutex> guard(live.mutex);
        std::erase_if(live.all, [](const LiveWorker& w) { return w.shared.expired(); });
        live.all.push_back(std::move(worker));
        addRoutine = !std::exchange(live.routineAdded, true);
    }
    if (addRoutine)
        qAddPostRoutine(shutDownLiveWorkers);
}

} // namespace

// What the worker thread and the owning thread share. Everything below the
// mutex is touched by both; the rest only by the worker.
struct DbWorker::Shared {
    Opener opener;
    QPointer<DbWorker> owner;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> queue;
    bool stopping = false;
    OpeningHook hook;
    bool openingStarted = false;

    // Worker thread only.
    std::unique_ptr<SqlConnection> connection;
    std::exception_ptr openError;
    bool closed = false;

    std::unique_ptr<QThread> thread;
    // Asked to stop when the owner goes away: an opening that still waits
    // (for the key store) gives up instead of holding the application open.
    std::stop_source stop;

    void loop();
    void runJob(Job& job);
    void open();
    void shutdown();
};

void DbWorker::Shared::open() {
    OpeningHook openingHook;
    {
        std::lock_guard<std::mutex> guard(mutex);
        openingStarted = true;
        openingHook = hook;
    }
    try {
        BlockingWaitScope scope(stop.get_token());
        connection = opener();
        if (openingHook)
            openingHook(*connection);
        // What the opening wrote is no reader's news.
        connection->takeChangedTables();
    } catch (...) {
        openError = std::current_exception();
        connection.reset();
        VelkarisLog::e(QStringLiteral("Database"), QStringLiteral("Opening the database failed"), openError);
    }
}

void DbWorker::Shared::runJob(Job& job) {
    std::exception_ptr error;
    TableSet changed;
    if (!job.body) {
        // A close request: never opens the file and never fails.
        connection.reset();
        closed = true;
    } else if (closed) {
        error = std::make_exception_ptr(DatabaseClosedException());
    } else {
        if (!connection && !openError)
            open();
        if (openError) {
            error = openError;
        } else {
            try {
                job.body(*connection);
            } catch (...) {
                error = std::current_exception();
            }
            // Also after a failure: statements before it may stay written
            // (without a transaction), and a rolled-back change costs a
            // reader no more than one needless re-run.
            changed = connection->takeChangedTables();
        }
    }
    QPointer<DbWorker> target = owner;
    if (!target)
        return;
    QMetaObject::invokeMethod(
        target.data(),
        [target, done = std::move(job.done), error, changed] {
            if (target)
                target->finishJob(done, error, changed);
        },
        Qt::QueuedConnection);
}

void DbWorker::Shared::loop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty())
                break; // stopping, and every queued job has run
            job = std::move(queue.front());
            queue.pop_front();
        }
        runJob(job);
    }
    connection.reset();
}

DbWorker::DbWorker(Opener opener, QObject* parent) : QObject(parent), m_shared(std::make_shared<Shared>()) {
    m_shared->opener = std::move(opener);
    m_shared->owner = this;
    Shared* shared = m_shared.get();
    m_shared->thread.reset(QThread::create([shared] { shared->loop(); }));
    m_shared->thread->setObjectName(QStringLiteral("DbWorker"));
    m_shared->thread->start();
    addLiveWorker({m_shared, [](const std::shared_ptr<void>& live) {
                       static_cast<Shared*>(live.get())->shutdown();
                   }});
}

DbWorker::~DbWorker() { shutdown(); }

void DbWorker::shutdown() { m_shared->shutdown(); }

void DbWorker::Shared::shutdown() {
    {
        std::lock_guard<std::mutex> guard(mutex);
        stopping = true;
    }
    // Jobs of an open connection still run to their end (they are the
    // user's last writes); an opening that waits gives up.
    stop.request_stop();
    wake.notify_all();
    thread->wait();
}

void DbWorker::setOpeningHook(OpeningHook hook) {
    std::lock_guard<std::mutex> guard(m_shared->mutex);
    if (m_shared->openingStarted)
        throw std::logic_error("the opening hook must be set before the first job");
    m_shared->hook = std::move(hook);
}

void DbWorker::submit(std::function<void(SqlConnection&)> body, std::function<void(std::exception_ptr)> done) {
    ++m_pending;
    {
        std::lock_guard<std::mutex> guard(m_shared->mutex);
        if (!m_shared->stopping) {
            m_shared->queue.push_back(Job{std::move(body), std::move(done)});
            m_shared->wake.notify_one();
            return;
        }
    }
    // After shutdown nothing runs any more; the caller hears so on the next turn.
    QPointer<DbWorker> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, done = std::move(done)] {
            if (self)
                self->finishJob(done, std::make_exception_ptr(DatabaseClosedException()), {});
        },
        Qt::QueuedConnection);
}

void DbWorker::finishJob(const std::function<void(std::exception_ptr)>& done, std::exception_ptr error,
                         const TableSet& changed) {
    --m_pending;
    m_changed.unite(changed);
    QPointer<DbWorker> self(this);
    // Resuming the caller may submit its next statement at once, which keeps
    // the burst going.
    if (done)
        done(error);
    if (!self)
        return;
    if (m_pending == 0 && !m_changed.isEmpty())
        scheduleFlush();
}

void DbWorker::scheduleFlush() {
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_flushScheduled = false;
        // Work that arrived meanwhile extends the burst; its completion
        // schedules the announcement again.
        if (m_pending != 0 || m_changed.isEmpty())
            return;
        const TableSet tables = std::exchange(m_changed, {});
        Q_EMIT tablesChanged(tables);
    });
}

void DbWorker::announceChanges() {
    if (m_pending != 0 || m_changed.isEmpty())
        return;
    const TableSet tables = std::exchange(m_changed, {});
    Q_EMIT tablesChanged(tables);
}

// Plain functions handing back run()'s task: no coroutine frame of their own.
QCoro::Task<std::vector<SqlRow>> DbWorker::query(const QString& sql, const std::vector<SqlValue>& params) {
    return run([sql, params](SqlConnection& c) { return c.query(sql, params); });
}

QCoro::Task<int> DbWorker::execute(const QString& sql, const std::vector<SqlValue>& params) {
    return run([sql, params](SqlConnection& c) { return c.execute(sql, params); });
}

QCoro::Task<> DbWorker::close() {
    auto state = std::make_shared<detail::DbJobState<void>>();
    std::function<void(std::exception_ptr)> done = [state](std::exception_ptr error) {
        detail::completeJob(*state, error);
    };
    submit({}, std::move(done));
    return detail::awaitJob<void>(std::move(state));
}

} // namespace velkaris
