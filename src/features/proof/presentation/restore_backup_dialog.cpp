// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "restore_backup_dialog.h"

#include "core/blockchain/wallet_derivation_exception.h"
#include "core/debug/secret_redaction.h"
#include "core/router/app_router.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/kit_theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

// Takes a recovery phrase, private key or QR payload as text and hands it to the wallet service
// for import. A scan only fills the text field and restore() only reads it, so pasted and scanned
// input share one path. A failed import writes its message under the field and leaves the dialog
// open for another try, while a finished one calls accept(), which showRestoreBackupDialog turns
// into true. restore() asks for no consent itself, so a caller that wants it must await
// confirmReplaceIdentity first. Both coroutines may outlive the dialog and check a QPointer after
// each wait.
RestoreBackupDialog::RestoreBackupDialog(ProviderContainer& container, QWidget* parent)
    : QDialog(parent), m_container(container), m_wallet(container.read(walletServiceProvider)) {
    setObjectName(QStringLiteral("restoreBackupDialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    m_title = new QLabel(this);
    m_title->setFont(kitFont(KitTextRole::titleLarge, font()));
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    m_scan = new QPushButton(this);
    m_scan->setObjectName(QStringLiteral("restoreScan"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one. With this off on all three buttons, neither a scan nor an import starts that way.
    m_scan->setAutoDefault(false);
    column->addWidget(m_scan, 0, Qt::AlignLeft);
    m_fieldLabel = new QLabel(this);
    column->addWidget(m_fieldLabel);
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("restoreField"));
    m_field->setTabChangesFocus(true);
    // Room for four lines; longer texts scroll.
    const QFontMetrics metrics(m_field->font());
    // With a line spacing of 16 and a document margin of 4 this gives 4 * 16 + 2 * 4 + 8 = 80
    // pixels.
    m_field->setFixedHeight(metrics.lineSpacing() * 4 + 2 * int(m_field->document()->documentMargin()) + 8);
    m_fieldLabel->setBuddy(m_field);
    column->addWidget(m_field);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("restoreError"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(KitColorScheme::of(this).error.name()));
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setObjectName(QStringLiteral("restoreCancel"));
    m_cancel->setAutoDefault(false);
    m_restore = new QPushButton(this);
    m_restore->setObjectName(QStringLiteral("restoreConfirm"));
    m_restore->setAutoDefault(false);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_restore);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_scan, &QPushButton::clicked, this, [this] {
        // A QCoro task starts at once and keeps running after its task object is dropped, so the
        // slot can return while the scan is still open.
        auto scanning = scan();
        Q_UNUSED(scanning);
    });
    connect(m_restore, &QPushButton::clicked, this, [this] {
        auto restoring = restore();
        Q_UNUSED(restoring);
    });
    setMinimumWidth(420);
    setMaximumWidth(600);
    retranslate();
}

QCoro::Task<> RestoreBackupDialog::scan() {
    QPointer<RestoreBackupDialog> self(this);
    // Held as a local so that the router stays alive while the coroutine waits, even if the dialog
    // goes away.
    std::shared_ptr<AppRouter> router = m_container.read(appRouterProvider);
    // The scan screen is a page of the window: the dialog steps aside while
    // it is shown and comes back with what was scanned.
    hide();
    auto opening = router->pushForResult(QStringLiteral("/settings/identity/wallet-scan"));
    // hide() does not make a QDialog emit finished, so the dialog has no result yet and can be
    // shown again after this wait.
    const std::any result = co_await std::move(opening);
    if (!self) co_return;
    show();
    raise();
    activateWindow();
    // The pointer form of any_cast gives null instead of throwing when the result is empty or
    // holds another type. Leaving the scan page without a text therefore keeps what was in the
    // field, and the old error with it.
    if (const auto* text = std::any_cast<QString>(&result); text && !text->isEmpty()) {
        m_field->setPlainText(*text);
        m_error->clear();
    }
}

QCoro::Task<> RestoreBackupDialog::restore() {
    QPointer<RestoreBackupDialog> self(this);
    // The coroutine owns a share of the service, so an import under way does not lose it when the
    // dialog is destroyed.
    std::shared_ptr<WalletService> wallet = m_wallet;
    setBusy(true);
    try {
        co_await wallet->importFromBackup(m_field->toPlainText());
        if (!self) co_return;
        // Each path that finds the dialog alive ends the busy state before anything else, so a
        // failed import leaves the field and buttons usable.
        setBusy(false);
        accept();
    } catch (const WalletDerivationException& e) {
        if (!self) co_return;
        setBusy(false);
        // This exception brings its own message for the user. Other exceptions go through
        // errorText() in the handler below, so no exception from the import leaves the coroutine.
        m_error->setText(e.message());
    } catch (...) {
        if (!self) co_return;
        setBusy(false);
        m_error->setText(errorText(std::current_exception()));
    }
}

void RestoreBackupDialog::setBusy(bool busy) {
    for (QWidget* w : {static_cast<QWidget*>(m_scan), static_cast<QWidget*>(m_field),
                       static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_restore)})
        w->setEnabled(!busy);
}

void RestoreBackupDialog::retranslate() {
    setWindowTitle(tr("Restore from backup"));
    m_title->setText(tr("Restore from backup"));
    m_text->setText(tr("Scan the QR code from your backup PDF or paste the recovery phrase / private key."));
    m_scan->setText(tr("Scan QR code"));
    m_fieldLabel->setText(tr("Recovery phrase, private key, or QR payload"));
    m_cancel->setText(tr("Cancel"));
    m_restore->setText(tr("Restore"));
}

void RestoreBackupDialog::changeEvent(QEvent* event) {
    // The base class handles the event first; only a language change needs the texts set again. An
    // error already on display keeps its wording.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

QCoro::Task<bool> confirmReplaceIdentity(QWidget* context) {
    // A free function has no tr(), so the texts name the dialog's class as their translation
    // context and are looked up together with its own.
    auto* dialog = new ConfirmActionDialog(
        QCoreApplication::translate("velkaris::RestoreBackupDialog", "Replace current identity?"),
        QCoreApplication::translate("velkaris::RestoreBackupDialog",
                                    "This replaces the active proof key on this device. Existing proofs remain "
                                    "on-chain but future proofs use the restored key."),
        QCoreApplication::translate("velkaris::RestoreBackupDialog", "Cancel"),
        QCoreApplication::translate("velkaris::RestoreBackupDialog", "Replace"), true, context);
    dialog->setObjectName(QStringLiteral("replaceIdentityDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // co_await binds tighter than ==, so the awaited result code is what gets compared. The dialog
    // deletes itself on closing and must not be touched after this point.
    co_return co_await awaitDialogResult(dialog) == QDialog::Accepted;
}

QCoro::Task<bool> showRestoreBackupDialog(QWidget* context, ProviderContainer& container) {
    auto* dialog = new RestoreBackupDialog(container, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    // accept() is reached only after importFromBackup has finished without an exception, so
    // Cancel, Escape and closing the window give false.
    co_return co_await awaitDialogResult(dialog) == QDialog::Accepted;
}

} // namespace velkaris
