#pragma once

// The modal dialog that sets a first private PIN, checks it to unlock private
// entries, or changes it, through the PIN store. Every successful close
// unlocks the private session.

#include "core/di/provider_container.h"
#include "features/capture/data/private_pin_storage.h"
#include "shared/widgets/password_visibility_action.h"

#include <QCoroTask>
#include <QDialog>

#include <optional>

class QAction;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velkaris {

class ProgressRing;

enum class PrivatePinPromptMode { create, verify, change };
enum class PrivatePinPromptResult { success, cancelled };

class PrivatePinDialog : public QDialog {
    Q_OBJECT
public:
    QSize sizeHint() const override;
    static constexpr int kMinimumLength = 4;

    PrivatePinDialog(PrivatePinPromptMode mode, std::shared_ptr<PrivatePinStorage> storage,
                     QWidget* parent = nullptr);

    PrivatePinPromptMode mode() const { return m_mode; }
    bool isBusy() const { return m_busy; }
    bool isPinVisible() const;
    QString errorText() const;

    // Null for the fields the mode does not show.
    QLineEdit* currentPinField() const { return m_current; }
    QLineEdit* pinField() const { return m_pin; }
    QLineEdit* confirmField() const { return m_confirm; }
    QAction* visibilityToggle() const { return m_toggle; }
    QPushButton* mainButton() const { return m_main; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLabel() const { return m_error; }

    // Runs the checks of the mode and, when they pass, the store operation;
    // closes with true on success, otherwise shows why and stays open.
    QCoro::Task<> submit();

    // While a submit runs the dialog cannot be dismissed: the PIN may already
    // be on its way to the store, so "cancelled" would not be true.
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

    PrivatePinPromptMode m_mode;
    std::shared_ptr<PrivatePinStorage> m_storage;
    bool m_busy = false;

    QLabel* m_title = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_currentCaption = nullptr;
    QLabel* m_pinCaption = nullptr;
    QLabel* m_confirmCaption = nullptr;
    QLineEdit* m_current = nullptr;
    QLineEdit* m_pin = nullptr;
    QLineEdit* m_confirm = nullptr;
    PasswordVisibilityAction* m_toggle = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_main = nullptr;
    ProgressRing* m_ring = nullptr;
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
