#pragma once

// Phases and plan previews that the automatic backup and sync runners publish
// for the home screen, and the cancel handle of one cloud sync run.

#include "core/tasks/completion_signal.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace velkaris {

// The declaration order is the order of a run's progress and of its
// percentages: plan, then the push's three steps, then the pull, then the
// index and the pruning.
enum class CloudSyncPhase { planning, collecting, encrypting, pushing, pulling, finalizing };

enum class BackupPhase { collecting, encrypting, writing, finalizing };

enum class SyncPlanEntryDirection { pull, push };

// One planned fingerprint as shown to the user: the local entry's label, or
// the short fingerprint of a remote entry whose title is unknown here.
struct SyncPlanEntryPreview {
    QString label;
    QString fingerprint;
    bool hasLocalLabel = false;
    bool operator==(const SyncPlanEntryPreview&) const = default;
};

// The cancel handle of one cloud sync run. The run races its long steps
// against `waitForAbort`, so a cancel from a button or a timer releases it at
// its next await; the abort signal completes once, however often `cancel` is
// called.
class CloudSyncSessionController {
public:
    void cancel() {
        m_cancelled = true;
        m_abort.complete();
    }
    bool isCancelled() const { return m_cancelled; }

    // Returns at once once cancelled; any number of callers may wait.
    QCoro::Task<> waitForAbort() {
        if (m_cancelled)
            co_return;
        const CompletionSignal abort = m_abort;
        co_await abort;
    }

private:
    bool m_cancelled = false;
    CompletionSignal m_abort;
};

} // namespace velkaris
