#pragma once

// The one lock of the process around a whole merge. Each merge works from a
// snapshot of the local rows it reads at its start; two merges at once (a
// restore beside a sync pull, or a merge that outlived its caller's time
// limit) would both see an entry as missing and both insert it. Merges
// therefore run one after another, in the order they asked.

#include <QCoroTask>

#include <deque>
#include <functional>
#include <memory>

namespace velkaris {

class MergeBundleMutex {
public:
    // Held for as long as it lives; releasing hands the lock to the next waiter.
    class Guard {
    public:
        Guard() = default;
        explicit Guard(MergeBundleMutex* owner) : m_owner(owner) {}
        Guard(Guard&& other) noexcept : m_owner(std::exchange(other.m_owner, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() { release(); }
        void release();

    private:
        MergeBundleMutex* m_owner = nullptr;
    };

    static MergeBundleMutex& instance();

    // Waits for the lock. While waiting, `shouldCancel` (when given) is asked
    // every `pollInterval`; a true answer leaves the queue and throws
    // SyncCancelled.
    QCoro::Task<Guard> lock(std::function<bool()> shouldCancel = {});

    bool isLocked() const { return m_locked; }
    int waiting() const { return int(m_waiters.size()); }

private:
    struct Waiter {
        bool granted = false;
    };
    void unlock();

    bool m_locked = false;
    std::deque<std::shared_ptr<Waiter>> m_waiters;
};

} // namespace velkaris
