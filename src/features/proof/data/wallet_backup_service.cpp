/*
 * Builds the wallet backup in memory and writes it to the place the user picks. The wallet is read
 * first, the dialog comes next and the file last, so a missing identity or key throws before the
 * dialog opens, and a cancelled dialog writes nothing.
 */
#include "features/proof/data/wallet_backup_service.h"

#include "core/files/atomic_file.h"
#include "features/proof/data/wallet_backup_pdf.h"

#include <QCoreApplication>

#include <stdexcept>

namespace velkaris {

WalletBackupService::WalletBackupService(std::shared_ptr<WalletService> wallet, std::shared_ptr<FileDialogs> dialogs)
    : m_wallet(std::move(wallet)), m_dialogs(std::move(dialogs)) {}

QCoro::Task<std::optional<QString>> WalletBackupService::exportBackupPdf(WalletBackupTexts texts,
                                                                         QWidget* dialogParent) {
    // Keep the service alive across the waits even if the container lets go.
    std::shared_ptr<WalletService> wallet = m_wallet;
    std::shared_ptr<FileDialogs> dialogs = m_dialogs;
    co_await wallet->init();
    if (!wallet->hasIdentity()) throw std::logic_error("No wallet to back up");
    const std::optional<QString> key = co_await wallet->exportPrivateKeyHex();
    if (!key || key->isEmpty()) throw std::logic_error("Could not read private key");
    // May be absent without stopping the export: the PDF's QR code then carries the key instead of
    // the phrase.
    const std::optional<QString> phrase = co_await wallet->exportMnemonicPhrase();

    const QByteArray pdf = WalletBackupPdf::build(texts, wallet->addressFull(), *key, phrase);
    const QString title = QCoreApplication::translate("velkaris::WalletBackupService", "Save wallet backup");
    auto asking = dialogs->saveFileLocation(dialogParent, title, QString::fromLatin1(kSuggestedFileName),
                                            std::nullopt, {QStringLiteral("pdf")});
    const std::optional<QString> chosen = co_await std::move(asking);
    if (!chosen || chosen->isEmpty()) co_return std::nullopt;
    // The octal mode 0600 asks for read and write access for the owner only, because the PDF shows
    // the private key in plain text.
    if (!AtomicFile::write(*chosen, pdf, 0600)) throw std::runtime_error("Could not write the backup file");
    co_return *chosen;
}

} // namespace velkaris
