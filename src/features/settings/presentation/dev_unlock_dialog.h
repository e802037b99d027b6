#pragma once

// The developer unlock: the user pastes a signed unlock token; a valid one is
// stored, unlocks the developer tools and switches developer mode on. A
// refused token keeps the dialog open with the reason under the field and
// the text as typed.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velkaris {

class DevUnlockDialog : public QDialog {
    Q_OBJECT
public:
    // A tap outside does not close it; "Cancel" rejects; a successful unlock
    // accepts.
    explicit DevUnlockDialog(ProviderContainer& container, QWidget* parent = nullptr);

    QPlainTextEdit* tokenField() const { return m_field; }
    QLabel* errorLabel() const { return m_error; }
    QPushButton* unlockButton() const { return m_unlock; }
    QPushButton* cancelButton() const { return m_cancel; }
    bool isBusy() const { return m_busy; }

    // What the unlock button does.
    QCoro::Task<> redeem();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void setBusy(bool busy);

    ProviderContainer& m_container;
    QLabel* m_title;
    QLabel* m_text;
    QLabel* m_fieldLabel;
    QPlainTextEdit* m_field;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_unlock;
    QWidget* m_spinner;
    bool m_busy = false;
};

// Opens the dialog over `page` unless access is already unlocked; after an
// unlock, while the page is still shown, the notice "Developer tools unlocked.".
QCoro::Task<> showDevUnlockDialogIfAllowed(QWidget* page, ProviderContainer& container);

} // namespace velkaris
