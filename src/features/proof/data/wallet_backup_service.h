#pragma once

// Writes the wallet backup PDF where the user chooses. The file holds the
// private key in text, so it is written with owner-only permissions.

#include "core/blockchain/wallet_service.h"
#include "features/proof/domain/wallet_backup_texts.h"
#include "platform/file_dialogs.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace velkaris {

class WalletBackupService {
public:
    static constexpr auto kSuggestedFileName = "velkaris-wallet-backup.pdf";

    WalletBackupService(std::shared_ptr<WalletService> wallet, std::shared_ptr<FileDialogs> dialogs);

    // The path the PDF was saved to, or nothing when the user cancelled the
    // save dialog. Throws std::logic_error "No wallet to back up" or "Could
    // not read private key", and std::runtime_error when the file cannot be
    // written (nothing is left behind then).
    QCoro::Task<std::optional<QString>> exportBackupPdf(WalletBackupTexts texts, QWidget* dialogParent = nullptr);

private:
    std::shared_ptr<WalletService> m_wallet;
    std::shared_ptr<FileDialogs> m_dialogs;
};

inline const Provider<WalletBackupService> walletBackupServiceProvider{
    "walletBackupServiceProvider", [](Ref& ref) {
        return std::make_shared<WalletBackupService>(ref.watch(walletServiceProvider), ref.watch(fileDialogsProvider));
    }};

} // namespace velkaris
