#include "background_pool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace velkaris {

namespace {
// A tenth of the interface thread's share of a processor they both want.
constexpr int kBackgroundNice = 10;
} // namespace

QThreadPool* backgroundPool() {
    // Never destroyed: a task still running at exit belongs to an owner that
    // waits for it, and an idle thread ends with the process.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(std::max(QThread::idealThreadCount(), 2));
        return p;
    }();
    return pool;
}

void lowerThreadPriority() {
    thread_local bool lowered = false;
    if (lowered)
        return;
    // A caller drawing on the interface thread keeps its priority.
    if (QCoreApplication* app = QCoreApplication::instance(); app && QThread::currentThread() == app->thread())
        return;
    lowered = true;
#ifdef Q_OS_LINUX
    // On Linux the nice value belongs to the thread.
    setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), kBackgroundNice);
#else
    QThread::currentThread()->setPriority(QThread::LowPriority);
#endif
}

} // namespace velkaris
