#pragma once

// The texts of a wallet backup PDF, in the language the user reads.

#include <QString>

namespace velkaris {

struct WalletBackupTexts {
    QString title;
    QString warning;
    QString addressLabel;
    QString phraseLabel;
    QString privateKeyLabel;
    // Under the key of an identity that has no recovery phrase.
    QString noteWithoutPhrase;
    QString qrCaption;
    QString footnote;
};

} // namespace velkaris
