#pragma once

// Threads for drawing and layout whose result the interface shows once it
// is ready (pictures, layouts, glow sprites). They run at a lower
// scheduling priority than the interface thread: while they keep every
// processor busy, a frame still gets its processor at once and the work
// fills the time between frames. Such work must not hold anything the
// interface thread waits for.

#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

class QThreadPool;

namespace velkaris {

// The pool (as many threads as processor cores).
QThreadPool* backgroundPool();

// Lowers the calling thread's priority once; every task on the pool calls
// it first (runInBackground does).
void lowerThreadPriority();

// Runs `work` on the pool.
template <class F> auto runInBackground(F work) -> QFuture<std::invoke_result_t<F&>> {
    return QtConcurrent::run(backgroundPool(), [work = std::move(work)]() mutable {
        lowerThreadPriority();
        return work();
    });
}

} // namespace velkaris
