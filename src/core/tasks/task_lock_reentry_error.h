#pragma once

// A job queued on a BackgroundTaskLock from inside the job that holds it: it
// would wait for the outer job, which waits for it. Raised in every build,
// before the inner job is queued, so neither job nor the ones behind them hang.

#include <QString>

#include <stdexcept>

namespace velkaris {

class TaskLockReentryError : public std::logic_error {
public:
    TaskLockReentryError(const QString& innerJob, const QString& outerJob)
        : std::logic_error(("BackgroundTaskLock is not re-entrant: job \"" + innerJob +
                            "\" was queued from inside job \"" + outerJob + "\", which holds the lock")
                               .toStdString()) {}
};

} // namespace velkaris
