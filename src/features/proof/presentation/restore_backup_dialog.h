#pragma once

// Restoring the proof identity from a backup: the question whether to
// replace the current identity, and the dialog that takes a recovery phrase,
// a QR payload or a private key (pasted, or scanned from the backup PDF) and
// installs it. A text that is neither keeps the dialog open with the reason
// under the field; the current identity then stays as it was.

#include "core/blockchain/wallet_service.h"
#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QDialog>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velkaris {

class RestoreBackupDialog : public QDialog {
    Q_OBJECT
public:
    RestoreBackupDialog(ProviderContainer& container, QWidget* parent = nullptr);

    QPlainTextEdit* field() const { return m_field; }
    QLabel* errorLine() const { return m_error; }
    QPushButton* scanButton() const { return m_scan; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* cancelButton() const { return m_cancel; }

    // What the buttons do.
    QCoro::Task<> scan();
    QCoro::Task<> restore();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void setBusy(bool busy);

    ProviderContainer& m_container;
    std::shared_ptr<WalletService> m_wallet;
    QLabel* m_title;
    QLabel* m_text;
    QPushButton* m_scan;
    QLabel* m_fieldLabel;
    QPlainTextEdit* m_field;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_restore;
};

// True only when the user chose to replace the current identity.
QCoro::Task<bool> confirmReplaceIdentity(QWidget* context);
// True only when an identity was installed.
QCoro::Task<bool> showRestoreBackupDialog(QWidget* context, ProviderContainer& container);

} // namespace velkaris
