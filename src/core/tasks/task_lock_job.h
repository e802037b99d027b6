#pragma once

// What a job running under a BackgroundTaskLock knows of itself: the lock it
// holds and its own number. An action that may queue further background work
// takes it and hands it on through its awaits; the lock then refuses a job
// queued by the job that holds it, instead of letting both wait forever.

#include <QString>

#include <cstdint>

namespace velkaris {

class BackgroundTaskLock;

struct TaskLockJob {
    const BackgroundTaskLock* lock = nullptr;
    std::uint64_t id = 0;
    QString name;
};

} // namespace velkaris
