/*
 * Hands out part indices from an atomic counter to the caller and the pool's helpers, then blocks
 * the caller until the finished parts reach the total.
 */
#include "shared/utils/parts_together.h"

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace velkaris {

void runPartsTogether(QThreadPool* pool, int count, const std::function<void(int)>& part) {
    if (count <= 0)
        return;
    if (count == 1) {
        part(0);
        return;
    }
    struct Shared {
        std::atomic<int> next{0};
        std::mutex mutex;
        std::condition_variable allDone;
        int done = 0;
    };
    // Shared ownership, because a helper may first run after the caller has returned and still
    // reads `next`.
    auto shared = std::make_shared<Shared>();
    const int total = count;
    const std::function<void(int)>* const work = &part;
    auto take = [shared, work, total] {
        for (int p; (p = shared->next.fetch_add(1)) < total;) {
            // A part was taken, so the caller still waits and `work` lives.
            (*work)(p);
            // Counting under the mutex keeps the last notification from slipping between the
            // caller's check and its wait.
            std::lock_guard<std::mutex> guard(shared->mutex);
            if (++shared->done == total)
                shared->allDone.notify_all();
        }
    };
    for (int helper = 1; helper < count; ++helper)
        pool->start(take);
    take();
    std::unique_lock<std::mutex> lock(shared->mutex);
    shared->allDone.wait(lock, [&] { return shared->done == total; });
}

} // namespace velkaris
