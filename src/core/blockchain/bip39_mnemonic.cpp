/*
 * Turns entropy into a recovery phrase, checks phrases and stretches them into a seed. Entropy and
 * words meet as one bit string, read from the most significant bit and cut into groups of 11, each
 * group being a position in the word table. The way to a phrase appends checksum bits taken from a
 * SHA-256 digest; the check rebuilds the entropy from the words and compares those same bits. The
 * seed is computed from whatever words it gets, so a caller who needs a valid phrase checks it
 * first.
 */
#include "core/blockchain/bip39_mnemonic.h"

#include "core/security/pbkdf2.h"

#include <QCryptographicHash>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace velkaris {

namespace bip39_mnemonic_detail {

// A word's position is its 11-bit value, so the order of the included list must not change: both
// the encoding and the binary search depend on it.
constexpr std::array<std::string_view, Bip39Mnemonic::kWordCount> kWords = {
#include "core/blockchain/bip39_english_words.inc"
};

bool bit(const QByteArray& bytes, int index) {
    // Bit 0 is the top bit of the first byte; index 10 gives byte 1 shifted right by 5.
    return (static_cast<unsigned char>(bytes[index / 8]) >> (7 - index % 8)) & 1;
}

} // namespace bip39_mnemonic_detail

QString Bip39Mnemonic::word(int index) {
    // A negative index becomes a huge size_t, so at() throws std::out_of_range for it as for one
    // past the end.
    const std::string_view w = bip39_mnemonic_detail::kWords.at(static_cast<size_t>(index));
    return QString::fromLatin1(w.data(), static_cast<qsizetype>(w.size()));
}

std::optional<int> Bip39Mnemonic::indexOf(const QString& word) {
    using bip39_mnemonic_detail::kWords;
    const QByteArray latin = word.toLatin1();
    const std::string_view wanted(latin.constData(), static_cast<size_t>(latin.size()));
    // The list is sorted by byte order, so a binary search finds a word.
    const auto it = std::lower_bound(kWords.begin(), kWords.end(), wanted);
    if (it == kWords.end() || *it != wanted || latin.size() != word.size()) return std::nullopt;
    return static_cast<int>(it - kWords.begin());
}

QStringList Bip39Mnemonic::fromEntropy(const QByteArray& entropy) {
    using bip39_mnemonic_detail::bit;
    const int entropyBits = static_cast<int>(entropy.size()) * 8;
    if (entropyBits < 128 || entropyBits > 256 || entropyBits % 32 != 0)
        throw std::invalid_argument("entropy of a recovery phrase is 16 to 32 bytes in steps of 4");
    const QByteArray all = entropy + QCryptographicHash::hash(entropy, QCryptographicHash::Sha256);
    // 16 bytes give (128 + 4) / 11 = 12 words, 32 bytes give (256 + 8) / 11 = 24; the rest of the
    // digest goes unread.
    const int wordCount = (entropyBits + entropyBits / 32) / 11;
    QStringList words;
    for (int w = 0; w < wordCount; ++w) {
        int index = 0;
        for (int b = 0; b < 11; ++b) index = (index << 1) | (bit(all, w * 11 + b) ? 1 : 0);
        words.append(word(index));
    }
    return words;
}

bool Bip39Mnemonic::isValid(const QStringList& words) {
    const int count = static_cast<int>(words.size());
    if (count < 12 || count > 24 || count % 3 != 0) return false;
    std::vector<bool> bits;
    bits.reserve(static_cast<size_t>(count) * 11);
    for (const QString& w : words) {
        const std::optional<int> index = indexOf(w);
        if (!index) return false;
        // Highest bit first, the same order in which fromEntropy reads them.
        for (int b = 10; b >= 0; --b) bits.push_back((*index >> b) & 1);
    }
    // One bit in 33 is checksum: 12 words hold 132 bits, 4 of checksum and 128 of entropy.
    const int checksumBits = count * 11 / 33;
    const int entropyBits = count * 11 - checksumBits;
    QByteArray entropy(entropyBits / 8, '\0');
    for (int i = 0; i < entropyBits; ++i) {
        if (bits[static_cast<size_t>(i)]) entropy[i / 8] = static_cast<char>(entropy[i / 8] | (0x80 >> (i % 8)));
    }
    const QByteArray digest = QCryptographicHash::hash(entropy, QCryptographicHash::Sha256);
    for (int i = 0; i < checksumBits; ++i) {
        if (bits[static_cast<size_t>(entropyBits + i)] != bip39_mnemonic_detail::bit(digest, i)) return false;
    }
    return true;
}

QByteArray Bip39Mnemonic::seed(const QStringList& words, const QString& passphrase) {
    // The English words are ASCII, so their normalised form is the text itself.
    return Pbkdf2::sha512(words.join(QLatin1Char(' ')).toUtf8(),
                          QByteArrayLiteral("mnemonic") + passphrase.normalized(QString::NormalizationForm_KD).toUtf8(),
                          2048, 64);
}

} // namespace velkaris
