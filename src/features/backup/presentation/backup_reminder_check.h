#pragma once

// The once-per-run backup reminder: 12 seconds after the first page is
// shown, when the switch is on, the library holds entries and the last
// backup is overdue, the reminder dialog appears over the page shown then.
// One per provider container, however many pages wrap themselves in a host.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>

namespace velkaris {

class BackupReminderCheck : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDelay{12000};

    explicit BackupReminderCheck(ProviderContainer& container, std::chrono::milliseconds delay = kDelay);

    // A host became visible; the first one starts the timer.
    void hostShown(QWidget* host);
    // The check itself; runs at most once per run.
    QCoro::Task<> maybeShowReminder(QPointer<QWidget> host);
    bool done() const { return m_done; }
    bool timerStarted() const { return m_timerStarted; }

private:
    // Whether the switch is on, the library holds entries and the last backup
    // is overdue; false as well when the host has gone or a step failed.
    QCoro::Task<bool> reminderDue(QPointer<QWidget> host);
    // Whether the person is in the middle of something the reminder must not
    // cover.
    bool personBusy() const;

    ProviderContainer& m_container;
    std::chrono::milliseconds m_delay;
    QPointer<QWidget> m_lastHost;
    bool m_timerStarted = false;
    bool m_done = false;
    bool m_showing = false;
};

inline const Provider<BackupReminderCheck> backupReminderCheckProvider{
    "backupReminderCheckProvider",
    [](Ref& ref) { return std::make_shared<BackupReminderCheck>(ref.container()); }};

} // namespace velkaris
