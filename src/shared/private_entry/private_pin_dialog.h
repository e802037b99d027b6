#pragma once

// The modal dialog that sets a first private PIN, checks it to unlock private
// entries, or changes it, through the PIN store. Every successful close
// unlocks the private session.

#include "core/di/provider_container.h"
#include "core/private_session/private_pin_storage.h"
#include "shared/widgets/secret_prompt_dialog.h"

#include <QCoroTask>

#include <optional>

class QLabel;
class QLineEdit;

namespace velkaris {

enum class PrivatePinPromptMode { create, verify, change };
enum class PrivatePinPromptResult { success, cancelled };

class PrivatePinDialog : public SecretPromptDialog {
    Q_OBJECT
public:
    QSize sizeHint() const override;
    static constexpr int kMinimumLength = 4;

    PrivatePinDialog(PrivatePinPromptMode mode, std::shared_ptr<PrivatePinStorage> storage,
                     QWidget* parent = nullptr);

    PrivatePinPromptMode mode() const { return m_mode; }
    bool isPinVisible() const { return !isObscured(); }

    // Null for the fields the mode does not show.
    QLineEdit* currentPinField() const { return m_current; }
    QLineEdit* pinField() const { return m_pin; }
    QLineEdit* confirmField() const { return m_confirm; }
    QPushButton* mainButton() const { return primaryButton(); }

    // Runs the checks of the mode and, when they pass, the store operation;
    // closes with true on success.
    QCoro::Task<> submit() override;

protected:
    void configureField(QLineEdit* field) override;
    void retranslate() override;

private:
    void setBusy(bool busy);
    void setError(const QString& text);

    PrivatePinPromptMode m_mode;
    std::shared_ptr<PrivatePinStorage> m_storage;

    QLabel* m_explanation = nullptr;
    QLabel* m_currentCaption = nullptr;
    QLabel* m_pinCaption = nullptr;
    QLabel* m_confirmCaption = nullptr;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_pin = nullptr;
    QLineEdit* m_confirm = nullptr;
};

// Shows the dialog over `context` (create when no PIN is stored, else verify,
// unless a mode is given). Cancelled without showing anything when `context`
// is gone by the time the store has answered.
QCoro::Task<PrivatePinPromptResult> showPrivatePinDialog(QWidget* context, ProviderContainer& container,
                                                         std::optional<PrivatePinPromptMode> mode = std::nullopt);

// The guards screens call before showing, editing, sharing or saving a private
// entry: true at once while the session is unlocked, else the dialog decides.
QCoro::Task<bool> ensurePrivateUnlocked(QWidget* context, ProviderContainer& container);
QCoro::Task<bool> ensurePrivatePinForSave(QWidget* context, ProviderContainer& container);

} // namespace velkaris
