#pragma once

// Recovery phrases of the standard English word list: 128 to 256 bits of
// entropy with a checksum of one bit per 32 entropy bits, written as words of
// 11 bits each, and the 64-byte seed a phrase stands for.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velkaris {

class Bip39Mnemonic {
public:
    static constexpr int kWordCount = 2048;

    // The word with the index (0 to 2047).
    static QString word(int index);
    // The index of a lower-case word, or nothing when the list lacks it.
    static std::optional<int> indexOf(const QString& word);

    // The words of 16, 20, 24, 28 or 32 bytes of entropy; other lengths throw
    // std::invalid_argument.
    static QStringList fromEntropy(const QByteArray& entropy);
    // True for 12, 15, 18, 21 or 24 words of the list whose checksum holds.
    static bool isValid(const QStringList& words);
    // PBKDF2-HMAC-SHA512 of the words joined by single blanks, salt
    // "mnemonic" and the passphrase, 2048 rounds: slow by design.
    static QByteArray seed(const QStringList& words, const QString& passphrase = QString());
};

} // namespace velkaris
