#pragma once

// The pure functions behind the wallet identity: new recovery phrases and
// their keys, reading a phrase or key back from what a user pastes or scans,
// the two backup payload texts, and the key derived from an external wallet's
// signature over a fixed message (the same wallet always gives the same key).
//
// A private key text is 64 lower-case hex digits without "0x". Turning a
// phrase into a key runs 2048 rounds of PBKDF2 on the calling thread.

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

namespace velkaris {

// The backup payload prefixes, recognised in any letter case.
inline constexpr auto kMnemonicPayloadPrefix = "velkaris:mnemonic:";
inline constexpr auto kKeyPayloadPrefix = "velkaris:wallet:";
// The HKDF label of keys derived from a wallet signature. Fixed for the life
// of the product: another label would derive other keys from the same
// signature, and users would lose the identity their wallet stands for.
inline constexpr auto kWalletDerivationLabel = "velkaris-wallet-derivation-v1";
// The account of the phrase key (the first account of the first wallet).
inline constexpr auto kWalletDerivationPath = "m/44'/60'/0'/0/0";

// `length` bytes from the secure random source: the only randomness of the
// wallet code.
QByteArray secureRandomBytes(int length);
// A new 12-word phrase of 16 random bytes.
QStringList generateMnemonicWords();
// The key of a phrase; throws WalletMnemonicException for words that fail
// the word list or the checksum.
QString privateKeyHexFromMnemonic(const QStringList& words);
// "velkaris:mnemonic:" and the words joined by single blanks.
QString mnemonicToBackupPayload(const QStringList& words);
// The lower-case words of a phrase or phrase payload, or nothing.
std::optional<QStringList> parseMnemonicPhrase(const QString& text);
// The key of a phrase, phrase payload, key payload or bare hex key, or
// nothing.
std::optional<QString> parseBackupPrivateKeyHex(const QString& text);
// The text an external wallet signs to derive the identity.
QString buildWalletDerivationMessage(const QString& ownerAddress);
// Whether the 65-byte signature (r ‖ s ‖ v, v 27 or 28) of the personal
// message was made by the owner address.
bool verifyPersonalSign(const QString& message, const QString& ownerAddress, const QByteArray& signature);
// The key derived from the owner's signature of the message; throws
// WalletDerivationException (and HexDecodingException for a signature of the
// right length with characters that are not hex digits).
QCoro::Task<QString> derivePrivateKeyFromWalletSignature(QString message, QString ownerAddress, QString signatureHex);
// The same, synchronously.
QString derivePrivateKeyFromWalletSignatureNow(const QString& message, const QString& ownerAddress,
                                               const QString& signatureHex);

} // namespace velkaris
