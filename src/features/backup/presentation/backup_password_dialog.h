#pragma once

// The modal dialog that sets the remembered backup password for the first
// time or replaces it. It writes through the password store itself and only
// tells its caller whether it succeeded.

#include "core/di/provider_container.h"
#include "core/backup/backup_password_storage.h"
#include "shared/widgets/secret_prompt_dialog.h"

#include <QCoroTask>

#include <memory>

class QLabel;
class QLineEdit;
class QScrollArea;

namespace velkaris {

// `change` adds the current-password field and its check.
enum class BackupPasswordPromptMode { create, change };
enum class BackupPasswordPromptResult { success, cancelled };

class BackupPasswordDialog : public SecretPromptDialog {
    Q_OBJECT
public:
    // The same floor as the backup screen's: shorter passwords are refused.
    static constexpr int kMinimumLength = 8;

    BackupPasswordDialog(BackupPasswordPromptMode mode, std::shared_ptr<BackupPasswordStorage> storage,
                         QWidget* parent = nullptr);

    QSize sizeHint() const override;

    BackupPasswordPromptMode mode() const { return m_mode; }

    // Null in `create` mode.
    QLineEdit* currentField() const { return m_current; }
    QLineEdit* newField() const { return m_new; }
    QLineEdit* confirmField() const { return m_confirm; }
    QLabel* introLabel() const { return m_intro; }
    QScrollArea* scrollArea() const { return m_scroll; }

    // Runs the checks of the mode and, when they pass, writes the new
    // password; closes with true once it is written.
    QCoro::Task<> submit() override;

protected:
    void configureField(QLineEdit* field) override;
    void retranslate() override;
    void changeEvent(QEvent* event) override;

private:
    void setBusy(bool busy);
    void setError(const QString& text);

    BackupPasswordPromptMode m_mode;
    std::shared_ptr<BackupPasswordStorage> m_storage;

    QLabel* m_intro = nullptr;
    QLabel* m_currentCaption = nullptr;
    QLabel* m_newCaption = nullptr;
    QLabel* m_confirmCaption = nullptr;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_new = nullptr;
    QLineEdit* m_confirm = nullptr;
    QScrollArea* m_scroll = nullptr;
    // The field that had the focus when a submission began; it gets it back
    // when the submission ends with an error.
    QLineEdit* m_focusBeforeBusy = nullptr;
};

// Shows the dialog over `context`'s window with the container's password
// store; `success` only after the new password was written.
QCoro::Task<BackupPasswordPromptResult> showBackupPasswordDialog(QWidget* context, ProviderContainer& container,
                                                                 BackupPasswordPromptMode mode);

} // namespace velkaris
