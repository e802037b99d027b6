#pragma once

// The modal dialog that sets the remembered backup password for the first
// time or replaces it. It writes through the password store itself and only
// tells its caller whether it succeeded.

#include "core/di/provider_container.h"
#include "features/backup/data/backup_password_storage.h"
#include "shared/widgets/password_visibility_action.h"

#include <QCoroTask>
#include <QDialog>

#include <memory>

class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace velkaris {

class ProgressRing;

// `change` adds the current-password field and its check.
enum class BackupPasswordPromptMode { create, change };
enum class BackupPasswordPromptResult { success, cancelled };

class BackupPasswordDialog : public QDialog {
    Q_OBJECT
public:
    // The same floor as the backup screen's: shorter passwords are refused.
    static constexpr int kMinimumLength = 8;

    BackupPasswordDialog(BackupPasswordPromptMode mode, std::shared_ptr<BackupPasswordStorage> storage,
                         QWidget* parent = nullptr);

    QSize sizeHint() const override;

    BackupPasswordPromptMode mode() const { return m_mode; }
    bool isBusy() const { return m_busy; }
    bool isObscured() const;
    // Empty while no error line is shown.
    QString errorText() const;

    // Null in `create` mode.
    QLineEdit* currentField() const { return m_current; }
    QLineEdit* newField() const { return m_new; }
    QLineEdit* confirmField() const { return m_confirm; }
    QAction* visibilityToggle() const { return m_toggle; }
    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLabel() const { return m_error; }
    QLabel* introLabel() const { return m_intro; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // Runs the checks of the mode and, when they pass, writes the new
    // password; closes with true once it is written, otherwise shows why and
    // stays open. Does nothing while an earlier submission still runs.
    QCoro::Task<> submit();

    // While a submission runs the dialog cannot be dismissed: the password may
    // already be on its way to the store, so "cancelled" would not be true.
    void reject() override;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* addField(QBoxLayout* layout, QLabel** caption);
    void retranslate();
    void setBusy(bool busy);
    void setError(const QString& text);
    void startSubmit();

    BackupPasswordPromptMode m_mode;
    std::shared_ptr<BackupPasswordStorage> m_storage;
    bool m_busy = false;

    QLabel* m_title = nullptr;
    QLabel* m_intro = nullptr;
    QLabel* m_currentCaption = nullptr;
    QLabel* m_newCaption = nullptr;
    QLabel* m_confirmCaption = nullptr;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
    PasswordVisibilityAction* m_toggle = nullptr;
    QLabel* m_error = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_primary = nullptr;
    ProgressRing* m_ring = nullptr;
    // The field that had the focus when a submission began; it gets it back
    // when the submission ends with an error.
    QLineEdit* m_focusBeforeBusy = nullptr;
};

// Shows the dialog over `context`'s window with the container's password
// store; `success` only after the new password was written.
QCoro::Task<BackupPasswordPromptResult> showBackupPasswordDialog(QWidget* context, ProviderContainer& container,
                                                                 BackupPasswordPromptMode mode);

} // namespace velkaris
