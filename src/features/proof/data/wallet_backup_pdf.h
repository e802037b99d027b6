#pragma once

// The wallet backup document: the address, the recovery phrase (when one is
// stored) and the private key in text, and a QR code that restores the
// identity. With a phrase the code holds the phrase, otherwise the key.

#include "features/proof/domain/wallet_backup_texts.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velkaris {

class WalletBackupPdf {
public:
    static constexpr double kMargin = 40;
    static constexpr double kQrSide = 180;

    // "velkaris:mnemonic:" and the phrase's words when a phrase that is not
    // blank is given, else "velkaris:wallet:0x" and the key.
    static QString qrPayload(const std::optional<QString>& phrase, const QString& privateKeyHex);

    // The PDF file. Throws std::runtime_error when the QR code cannot be made.
    static QByteArray build(const WalletBackupTexts& texts, const QString& addressFull,
                            const QString& privateKeyHex, const std::optional<QString>& phrase);
};

} // namespace velkaris
