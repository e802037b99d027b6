#pragma once

// Warns that no backup was made for more than 7 days. "Later" and "Open
// backup" both close it and carry the checkbox's state; Escape or closing the
// window gives no result.

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace velkaris {

struct BackupReminderDialogResult {
    bool openBackup = false;
    bool doNotShowAgain = false;
    bool operator==(const BackupReminderDialogResult&) const = default;
};

class BackupReminderDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupReminderDialog(QWidget* parent = nullptr);

    std::optional<BackupReminderDialogResult> reminderResult() const { return m_result; }
    QCheckBox* doNotShowAgainBox() const { return m_doNotShow; }
    QPushButton* laterButton() const { return m_later; }
    QPushButton* openBackupButton() const { return m_open; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void finishWith(bool openBackup);

    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_text;
    QCheckBox* m_doNotShow;
    QPushButton* m_later;
    QPushButton* m_open;
    std::optional<BackupReminderDialogResult> m_result;
};

// Shows the reminder over `context`'s window and waits for the answer.
QCoro::Task<std::optional<BackupReminderDialogResult>> showBackupReminderDialog(QWidget* context);

} // namespace velkaris
