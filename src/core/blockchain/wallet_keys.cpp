/*
 * Makes, reads and derives private keys without keeping any state: every result depends on the
 * arguments alone, except for the fresh random phrase. Text from a user is first tried as a
 * recovery phrase and only then as a hex key, and both paths end in the same lower-case key text.
 * For an external wallet, the signature must first be shown to come from the stated owner; only
 * then is it stretched into a key.
 */
#include "core/blockchain/wallet_keys.h"

#include "core/blockchain/bip32_key.h"
#include "core/blockchain/bip39_mnemonic.h"
#include "core/blockchain/eth_hex.h"
#include "core/blockchain/personal_message.h"
#include "core/blockchain/secp256k1_keys.h"
#include "core/blockchain/wallet_derivation_exception.h"
#include "core/blockchain/wallet_mnemonic_exception.h"
#include "core/security/hkdf.h"
#include "core/security/secure_random.h"

namespace velkaris {

namespace wallet_keys_detail {

// QChar::isSpace does not count U+FEFF, which pasted or file text may carry at its start, so it is
// named here.
bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0xFEFF);
}

// Trims white space, the byte-order mark included.
QString trimmedText(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start])) ++start;
    while (end > start && isBlank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

QString withoutBlanks(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!isBlank(c)) out.append(c);
    }
    return out;
}

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Both the signer comparison and the derivation salt use this form, so "0xAB…" and "ab…" name the
// same owner and lead to the same key.
QString ownerWithoutPrefix(const QString& owner) {
    QString lower = owner.toLower();
    if (lower.startsWith(QLatin1String("0x"))) lower.remove(0, 2);
    return lower;
}

} // namespace wallet_keys_detail

QByteArray secureRandomBytes(int length) {
    return SecureRandom::bytes(length);
}

QStringList generateMnemonicWords() {
    // 16 bytes are 128 bits; with 4 checksum bits that makes 132, or 12 words of 11 bits each.
    return Bip39Mnemonic::fromEntropy(secureRandomBytes(16));
}

QString privateKeyHexFromMnemonic(const QStringList& words) {
    // A BIP-39 seed is a hash of the words as text, so without this check a mistyped word would
    // lead to a different key instead of an error.
    if (!Bip39Mnemonic::isValid(words)) throw WalletMnemonicException();
    const Bip32Key key = Bip32Key::fromSeed(Bip39Mnemonic::seed(words)).derivePath(QLatin1String(kWalletDerivationPath));
    return EthHex::encodeBare(key.privateKey());
}

QString mnemonicToBackupPayload(const QStringList& words) {
    return QLatin1String(kMnemonicPayloadPrefix) + words.join(QLatin1Char(' '));
}

std::optional<QStringList> parseMnemonicPhrase(const QString& text) {
    using namespace wallet_keys_detail;
    QString phrase = trimmedText(text);
    if (phrase.isEmpty()) return std::nullopt;
    const QLatin1String prefix(kMnemonicPayloadPrefix);
    if (phrase.startsWith(prefix, Qt::CaseInsensitive)) phrase = trimmedText(phrase.mid(prefix.size()));
    // Any run of white space (blanks, tabs, line breaks) separates words.
    QStringList words;
    QString current;
    for (QChar c : phrase.toLower()) {
        if (isBlank(c)) {
            // The empty check keeps a run of several blanks from adding empty words, which would
            // spoil the word count.
            if (!current.isEmpty()) words.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    // The last word has no blank after it, so the loop leaves it in current.
    if (!current.isEmpty()) words.append(current);
    if (!Bip39Mnemonic::isValid(words)) return std::nullopt;
    return words;
}

std::optional<QString> parseBackupPrivateKeyHex(const QString& text) {
    using namespace wallet_keys_detail;
    // A hex key is no valid phrase, so it falls through to the key parsing below.
    if (const std::optional<QStringList> words = parseMnemonicPhrase(text)) {
        try {
            return privateKeyHexFromMnemonic(*words);
        } catch (const WalletMnemonicException&) {
            return std::nullopt;
        }
    }
    QString key = trimmedText(text);
    if (key.isEmpty()) return std::nullopt;
    const QLatin1String prefix(kKeyPayloadPrefix);
    if (key.startsWith(prefix, Qt::CaseInsensitive)) key = key.mid(prefix.size());
    // Only a lower-case "0x": "0X" is no prefix any wallet writes.
    if (key.startsWith(QLatin1String("0x"))) key.remove(0, 2);
    // Blanks go before the length check, so a key broken over several lines still counts as 64
    // digits.
    key = withoutBlanks(key);
    if (key.size() != 64) return std::nullopt;
    for (QChar c : key) {
        if (!isHexDigit(c)) return std::nullopt;
    }
    return key.toLower();
}

QString buildWalletDerivationMessage(const QString& ownerAddress) {
    return QStringLiteral("Velkaris Proof Identity\nVersion: 1\nOwner: 0x") +
           wallet_keys_detail::ownerWithoutPrefix(ownerAddress);
}

bool verifyPersonalSign(const QString& message, const QString& ownerAddress, const QByteArray& signature) {
    if (signature.size() != 65) return false;
    const QByteArray digest = PersonalMessage::hash(message.toUtf8());
    // The cast keeps a byte of 128 or more from turning negative where char is signed.
    const int v = static_cast<unsigned char>(signature[64]);
    // Wallets answer personal messages with v = 27 or 28.
    const Secp256k1Keys::Signature sig{signature.left(32), signature.mid(32, 32), v - 27};
    const std::optional<QByteArray> publicKey = Secp256k1Keys::recoverPublicKey(digest, sig);
    if (!publicKey) return false;
    return EthHex::encodeBare(Secp256k1Keys::addressOfPublicKey(*publicKey)) ==
           wallet_keys_detail::ownerWithoutPrefix(ownerAddress);
}

QString derivePrivateKeyFromWalletSignatureNow(const QString& message, const QString& ownerAddress,
                                               const QString& signatureHex) {
    using namespace wallet_keys_detail;
    QString hex = trimmedText(signatureHex);
    if (hex.startsWith(QLatin1String("0x"))) hex.remove(0, 2);
    // 65 bytes are 130 hex digits; the prefix is already gone here.
    if (hex.size() != 130) throw WalletDerivationException(QStringLiteral("Expected 65-byte signature"));
    const QByteArray signature = EthHex::decode(hex);
    // Without this check a signature by another account would quietly yield an identity tied to
    // the wrong owner.
    if (!verifyPersonalSign(message, ownerAddress, signature))
        throw WalletDerivationException(QStringLiteral("Signature does not match owner address"));
    const QByteArray salt = ownerWithoutPrefix(ownerAddress).toUtf8();
    // A secp256k1 key must be above zero and below the curve order, which 32 derived bytes can
    // miss, though very rarely. The attempt number is the last byte of the info, so each try gives
    // other bytes, and the first valid one wins. The order must stay as it is for the same
    // signature to give the same key.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QByteArray info = QByteArray(kWalletDerivationLabel) + QByteArray(1, static_cast<char>(attempt));
        const QByteArray candidate = Hkdf::sha256(signature, salt, info, 32);
        if (Secp256k1Keys::isValidPrivateKey(candidate)) return EthHex::encodeBare(candidate);
    }
    throw WalletDerivationException(QStringLiteral("Could not derive a valid private key"));
}

QCoro::Task<QString> derivePrivateKeyFromWalletSignature(QString message, QString ownerAddress, QString signatureHex) {
    co_return derivePrivateKeyFromWalletSignatureNow(message, ownerAddress, signatureHex);
}

} // namespace velkaris
