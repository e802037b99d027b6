#pragma once

// The question behind the status label while an automatic sync runs: stop
// it or let it go on. With a ready plan that lists entries, a fold shows
// the planned downloads and uploads. The dialog shows the state of the
// moment it opened and does not follow later changes.

#include "core/tasks/background_task_activity.h"
#include "shared/widgets/confirm_action_dialog.h"

class QToolButton;

namespace velkaris {

class SyncCancelDialog : public ConfirmActionDialog {
    Q_OBJECT
public:
    SyncCancelDialog(const BackgroundTaskActivity& activity, QWidget* parent);

    // Whether the state offers the fold of planned entries at all.
    static bool offersPlannedEntries(const BackgroundTaskActivity& activity);
    // One preview's line: its label, or the remote-entry wording around it.
    static QString lineFor(const SyncPlanEntryPreview& preview);

    QToolButton* foldButton() const { return m_fold; }
    bool isUnfolded() const { return m_unfolded; }
    void setUnfolded(bool unfolded);
    // The shown headings and lines, top to bottom (empty while folded).
    QStringList plannedLines() const;

private:
    void refreshFold();

    QToolButton* m_fold = nullptr;
    QWidget* m_planned = nullptr;
    bool m_unfolded = false;
};

} // namespace velkaris
