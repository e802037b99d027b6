#include "features/sync/data/merge_bundle_mutex.h"

#include "features/sync/domain/sync_cancelled.h"

#include <QCoroTimer>

#include <algorithm>
#include <chrono>

namespace velkaris {

namespace merge_bundle_mutex_detail {
// How often a waiting merge looks for the lock and asks its cancel test; short
// against a merge's own length, long enough to cost nothing while idle.
constexpr std::chrono::milliseconds kPollInterval{20};
} // namespace merge_bundle_mutex_detail

MergeBundleMutex::Guard& MergeBundleMutex::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        release();
        m_owner = std::exchange(other.m_owner, nullptr);
    }
    return *this;
}

void MergeBundleMutex::Guard::release() {
    if (auto* owner = std::exchange(m_owner, nullptr))
        owner->unlock();
}

MergeBundleMutex& MergeBundleMutex::instance() {
    static MergeBundleMutex mutex;
    return mutex;
}

void MergeBundleMutex::unlock() {
    // The lock passes straight to the first waiter, so no later arrival can
    // overtake the queue between the release and the waiter's next look.
    if (!m_waiters.empty()) {
        m_waiters.front()->granted = true;
        m_waiters.pop_front();
        return;
    }
    m_locked = false;
}

QCoro::Task<MergeBundleMutex::Guard> MergeBundleMutex::lock(std::function<bool()> shouldCancel) {
    if (!m_locked) {
        m_locked = true;
        co_return Guard(this);
    }
    // The place in the queue leaves it with the waiting coroutine, however that
    // ends: a cancel, or a caller that dropped the task. A lock granted to a
    // waiter that is gone is passed on at once.
    struct QueueSlot {
        MergeBundleMutex* owner;
        std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();
        bool handedOver = false;
        ~QueueSlot() {
            if (handedOver)
                return;
            if (waiter->granted) {
                owner->unlock();
                return;
            }
            auto& queue = owner->m_waiters;
            queue.erase(std::remove(queue.begin(), queue.end(), waiter), queue.end());
        }
    };
    QueueSlot slot{this};
    m_waiters.push_back(slot.waiter);
    while (!slot.waiter->granted) {
        if (shouldCancel && shouldCancel())
            throw SyncCancelled();
        co_await QCoro::sleepFor(merge_bundle_mutex_detail::kPollInterval);
    }
    slot.handedOver = true;
    co_return Guard(this);
}

} // namespace velkaris
