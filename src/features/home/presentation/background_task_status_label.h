#pragma once

// One short line of what the automatic backup and sync are doing: which job,
// how far in per cent, the phase, and once the sync has planned its work how
// many entries go down and up. While a sync runs the line is a button that
// asks whether to stop it. Without a running job it takes no space. The
// dense form stands in the sidebar, the floating one above the bottom bar.

#include "core/di/provider_container.h"
#include "core/tasks/background_task_activity.h"

#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;

namespace velkaris {

class BackgroundTaskStatusLabel : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTextSize = 8;
    static constexpr double kLetterSpacing = 0.2;

    BackgroundTaskStatusLabel(ProviderContainer& container, bool dense, Qt::Alignment alignment = Qt::AlignRight,
                              QWidget* parent = nullptr);

    // The line for a state, in the interface language; empty while no job runs.
    static QString textFor(const BackgroundTaskActivity& activity);
    static QString syncPhaseWord(CloudSyncPhase phase, bool listingRemote);
    static QString backupPhaseWord(BackupPhase phase);

    bool isDense() const { return m_dense; }
    QString text() const;
    // The button while a sync runs, else null.
    QAbstractButton* button() const;
    bool isTappable() const { return button() != nullptr; }
    // Whether a job runs, so the line has something to say.
    bool hasContent() const { return m_hasContent; }
    // A layout that has no place for the line now keeps it hidden.
    void setPlaced(bool placed);

    // What a tap does: asks with the state of this moment, and on "Stop
    // sync" cancels the automatic sync.
    void openCancelFlow();

Q_SIGNALS:
    void contentChanged();

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    ProviderContainer& m_container;
    bool m_dense;
    Qt::Alignment m_alignment;
    bool m_hasContent = false;
    bool m_placed = true;
    QHBoxLayout* m_row;
    QLabel* m_plain;
    QAbstractButton* m_button;
};

} // namespace velkaris
