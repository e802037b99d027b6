/*
 * Checks the ways a wallet key comes about, from a recovery phrase, a pasted backup or an owner's
 * signature, along with the hashing and secp256k1 steps below them. Fixed phrases with known keys
 * and addresses anchor the results, and the parameterised suites feed the two backup parsers
 * well-formed and damaged text. The signature tests sign with one of the known keys, so the
 * expected owner is known as well. No state is shared between tests apart from the constants.
 */
#include "core/blockchain/bip32_key.h"
#include "core/blockchain/bip39_mnemonic.h"
#include "core/blockchain/eth_hex.h"
#include "core/blockchain/keccak256.h"
#include "core/blockchain/personal_message.h"
#include "core/blockchain/secp256k1_keys.h"
#include "core/blockchain/wallet_derivation_exception.h"
#include "core/blockchain/wallet_identity_source.h"
#include "core/blockchain/wallet_keys.h"
#include "core/blockchain/wallet_mnemonic_exception.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris {
namespace {

// The phrase of 16 zero bytes and a well-known development phrase, with the
// published key and address of their first account (m/44'/60'/0'/0/0).
const QString kAbandonPhrase = QStringLiteral(
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about");
// Keys and addresses are held as lower-case hex without 0x, the form the functions under test
// return. Tests that need the prefix add it themselves.
const QString kAbandonKey = QStringLiteral("1ab42cc412b618bdea3a599e3c9bae199ebf030895b039e9db1e30dafb12b727");
const QString kAbandonAddress = QStringLiteral("9858effd232b4033e47d90003d41ec34ecaeda94");
const QString kJunkPhrase = QStringLiteral("test test test test test test test test test test test junk");
const QString kJunkKey = QStringLiteral("ac0974bec39a17e36ba4a6b4d238ff944bacb478cbed5efcae784d7bf4f2ff80");
const QString kJunkAddress = QStringLiteral("f39fd6e51aad88f6f4ce6ab8827279cfffb92266");

QString addressOfKeyHex(const QString& keyHex) {
    return EthHex::encodeBare(Secp256k1Keys::addressOf(EthHex::decode(keyHex)));
}

// A personal signature (r ‖ s ‖ v with v 27 or 28), as a wallet gives it.
QByteArray personalSign(const QString& message, const QString& keyHex) {
    // What is signed is PersonalMessage::hash of the UTF-8 bytes, not the text itself, so the
    // verifying side has to hash in the same way to recover the signer.
    const auto sig = Secp256k1Keys::sign(PersonalMessage::hash(message.toUtf8()), EthHex::decode(keyHex));
    return sig.r + sig.s + QByteArray(1, static_cast<char>(27 + sig.recoveryId));
}

TEST(WalletKeysTest, PublishedVectorsGiveTheirKeysAndAddresses) {
    // The hash of empty input tells Keccak-256 from the standardised SHA3-256, which pads
    // differently and gives another digest.
    EXPECT_EQ(EthHex::encodeBare(Keccak256::hash({})),
              QStringLiteral("c5d2460186f7233c927e7db2dcc703c0e500b653ca82273b7bfad8045d85a470"));
    // The first four bytes of a signature's hash are the function selector used in contract calls.
    EXPECT_EQ(Keccak256::hash("getNonce(address,uint192)").left(4).toHex(), QByteArray("35567e1a"));

    // Entropy of zeros with the passphrase "TREZOR".
    const QStringList zeros = Bip39Mnemonic::fromEntropy(QByteArray(16, '\0'));
    // 128 zero bits plus a 4-bit checksum make twelve groups of 11 bits. Eleven groups are 0,
    // "abandon"; the last holds seven zero bits and the checksum 0011, so it is 3, "about".
    EXPECT_EQ(zeros.join(' '), kAbandonPhrase);
    EXPECT_EQ(Bip39Mnemonic::seed(zeros, QStringLiteral("TREZOR")).toHex(),
              QByteArray("c55257c360c07c72029aebc1b53c05ed0362ada38ead3e3e9efa3708e53495531f09a6987599d18264c1e1"
                         "c92f2cf141630c7a3c4ab7c81b2f001698e7463b04"));

    // The first derivation vector: its master key and a hardened and a normal step.
    const Bip32Key master = Bip32Key::fromSeed(QByteArray::fromHex("000102030405060708090a0b0c0d0e0f"));
    EXPECT_EQ(master.privateKey().toHex(), QByteArray("e8fbcd77ff32d8be5dffe7cd951518340cae3a9a6acdbe9eeb7ee4f283f8348e"));
    // A hardened child is derived from the parent's private key and a normal one from its public
    // key, so this path runs both kinds of step.
    EXPECT_EQ(master.derivePath(QStringLiteral("m/0'/1")).privateKey().toHex(),
              QByteArray("3c6cb8d0f6a264c91ea8b5030fadaa8e538b020f0a387421a12de9319dc93368"));

    EXPECT_EQ(privateKeyHexFromMnemonic(kAbandonPhrase.split(' ')), kAbandonKey);
    EXPECT_EQ(addressOfKeyHex(kAbandonKey), kAbandonAddress);
    EXPECT_EQ(privateKeyHexFromMnemonic(kJunkPhrase.split(' ')), kJunkKey);
    EXPECT_EQ(addressOfKeyHex(kJunkKey), kJunkAddress);
    EXPECT_THROW(privateKeyHexFromMnemonic(QStringLiteral("abandon").repeated(12).split(' ')), WalletMnemonicException);
}

TEST(WalletKeysTest, GeneratedPhrasesHaveTwelveValidWords) {
    // The words are random, so several rounds are run, each checking that the plain phrase and the
    // backup payload both parse back to the same words.
    for (int i = 0; i < 20; ++i) {
        const QStringList words = generateMnemonicWords();
        ASSERT_EQ(words.size(), 12);
        EXPECT_EQ(parseMnemonicPhrase(words.join(' ')), words);
        EXPECT_EQ(parseMnemonicPhrase(mnemonicToBackupPayload(words)), words);
    }
    // Twelve words carry 128 random bits, so two equal phrases would point to a broken random
    // source rather than chance.
    EXPECT_NE(generateMnemonicWords(), generateMnemonicWords());
}

// The name becomes part of the test name, so it must be unique and use only letters, digits and
// underscores. An accepted text must stand for kJunkPhrase, since the test compares with that
// phrase alone.
struct PhraseCase {
    const char* name;
    QString text;
    bool accepted;
};

class PhraseParsingTest : public ::testing::TestWithParam<PhraseCase> {};

TEST_P(PhraseParsingTest, ParsesToTheSameWordsOrNothing) {
    const std::optional<QStringList> words = parseMnemonicPhrase(GetParam().text);
    if (GetParam().accepted) {
        ASSERT_TRUE(words);
        EXPECT_EQ(words->join(' '), kJunkPhrase);
    } else {
        EXPECT_FALSE(words);
    }
}

// The accepted cases vary case, white space and the payload prefix. The rejected ones each break
// one rule: the number of words, the checksum (twelve known words that do not fit together), or a
// word outside the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, PhraseParsingTest,
    ::testing::Values(
        PhraseCase{"plain", kJunkPhrase, true},
        PhraseCase{"upper_case", kJunkPhrase.toUpper(), true},
        PhraseCase{"extra_blanks", QStringLiteral("  test  test test test test test test test test test test   junk \n"),
                   true},
        PhraseCase{"tabs_and_line_breaks",
                   QStringLiteral("test\ttest\ntest\r\ntest test test\n\ntest test test test test\tjunk"), true},
        PhraseCase{"payload", QStringLiteral("velkaris:mnemonic:") + kJunkPhrase, true},
        PhraseCase{"payload_any_case", QStringLiteral("VelKaris:MNEMONIC:  ") + kJunkPhrase.toUpper(), true},
        PhraseCase{"eleven_words", QStringLiteral("test test test test test test test test test test junk"), false},
        PhraseCase{"thirteen_words", kJunkPhrase + QStringLiteral(" junk"), false},
        PhraseCase{"wrong_checksum", QStringLiteral("test test test test test test test test test test test test"),
                   false},
        PhraseCase{"unknown_word", QStringLiteral("test test test test test test test test test test tset junk"),
                   false},
        PhraseCase{"empty", QStringLiteral("  \n "), false},
        PhraseCase{"payload_without_words", QStringLiteral("velkaris:mnemonic:"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty key means the text must be rejected, so one comparison of optionals covers both
// outcomes.
struct KeyCase {
    const char* name;
    QString text;
    std::optional<QString> key;
};

class BackupKeyParsingTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(BackupKeyParsingTest, GivesTheKeyOrNothing) {
    EXPECT_EQ(parseBackupPrivateKeyHex(GetParam().text), GetParam().key);
}

// A key may be split over lines: the pieces of 30, 20 and 14 digits add up to 64. A lower-case 0x
// is optional, but 0X is refused. The not_hex case keeps the length at 64, so only its last
// character can cause the rejection. A phrase is accepted here too and gives its derived key.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackupKeyParsingTest,
    ::testing::Values(
        KeyCase{"key_payload", QStringLiteral("velkaris:wallet:0x") + kJunkKey, kJunkKey},
        KeyCase{"key_payload_any_case", QStringLiteral("VELKARIS:Wallet:0x") + kJunkKey.toUpper(), kJunkKey},
        KeyCase{"bare_key", kJunkKey, kJunkKey},
        KeyCase{"bare_key_with_0x", QStringLiteral("  0x") + kJunkKey + QStringLiteral("\n"), kJunkKey},
        KeyCase{"key_over_lines", kJunkKey.left(30) + QStringLiteral("\n ") + kJunkKey.mid(30, 20) +
                                      QStringLiteral("\r\n") + kJunkKey.mid(50), kJunkKey},
        KeyCase{"phrase_gives_its_key", kJunkPhrase, kJunkKey},
        KeyCase{"phrase_payload", QStringLiteral("velkaris:mnemonic:") + kAbandonPhrase, kAbandonKey},
        KeyCase{"upper_0X_prefix", QStringLiteral("0X") + kJunkKey, std::nullopt},
        KeyCase{"63_digits", kJunkKey.left(63), std::nullopt},
        KeyCase{"65_digits", kJunkKey + QStringLiteral("0"), std::nullopt},
        KeyCase{"not_hex", kJunkKey.left(63) + QStringLiteral("g"), std::nullopt},
        KeyCase{"ordinary_word", QStringLiteral("hello"), std::nullopt},
        KeyCase{"empty", QString(), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The message is what the owner signs, so every spelling of the address must give the same bytes.
// Otherwise the same account would be asked to sign a different text depending on how its address
// was written.
TEST(WalletKeysTest, DerivationMessageIgnoresPrefixAndCase) {
    const QString expected = QStringLiteral("Velkaris Proof Identity\nVersion: 1\nOwner: 0x") + kJunkAddress;
    for (const QString& owner : {QStringLiteral("0xF39Fd6e51aad88F6F4ce6aB8827279cffFb92266"), kJunkAddress.toUpper(),
                                 QStringLiteral("0x") + kJunkAddress}) {
        EXPECT_EQ(buildWalletDerivationMessage(owner), expected) << owner.toStdString();
    }
}

TEST(WalletKeysTest, SignatureDerivesOneKeyForItsOwnerOnly) {
    const QString owner = QStringLiteral("0xF39Fd6e51aad88F6F4ce6aB8827279cffFb92266");
    const QString message = buildWalletDerivationMessage(owner);
    const QByteArray signature = personalSign(message, kJunkKey);
    EXPECT_TRUE(verifyPersonalSign(message, owner, signature));
    EXPECT_FALSE(verifyPersonalSign(message, QStringLiteral("0x") + kAbandonAddress, signature));
    // Cutting to 64 bytes removes v, and without it the signature must be refused.
    EXPECT_FALSE(verifyPersonalSign(message, owner, signature.left(64)));

    const QString bare = signature.toHex();
    const QString key = derivePrivateKeyFromWalletSignatureNow(message, owner, bare);
    // The derived key is 64 hex digits, or 32 bytes, and must also lie in the range valid for the
    // curve.
    EXPECT_EQ(key.size(), 64);
    EXPECT_TRUE(Secp256k1Keys::isValidPrivateKey(EthHex::decode(key)));
    // The identity key must differ from the owner's own key, which signed the message.
    EXPECT_NE(key, kJunkKey);
    // The asynchronous form must agree with the direct one, also when the hex has blanks around it
    // and a 0x prefix.
    EXPECT_EQ(test::syncWait(derivePrivateKeyFromWalletSignature(message, owner, QStringLiteral(" 0x") + bare + " ")),
              key);
    EXPECT_EQ(derivePrivateKeyFromWalletSignatureNow(message, kJunkAddress, bare), key);

    // Returns the message of a WalletDerivationException so that cases can be compared by text.
    // Other exception types pass through, which is why the bad hex below is checked with
    // EXPECT_THROW.
    const auto failure = [&](const QString& who, const QString& hex) -> QString {
        try {
            derivePrivateKeyFromWalletSignatureNow(message, who, hex);
        } catch (const WalletDerivationException& e) {
            return e.message();
        }
        return QStringLiteral("no failure");
    };
    // 128 digits are 64 bytes, one too few, and the added 00 below makes 66, one too many.
    EXPECT_EQ(failure(owner, bare.left(128)), QStringLiteral("Expected 65-byte signature"));
    EXPECT_EQ(failure(owner, bare + QStringLiteral("00")), QStringLiteral("Expected 65-byte signature"));
    EXPECT_EQ(failure(QStringLiteral("0x") + kAbandonAddress, bare),
              QStringLiteral("Signature does not match owner address"));
    // The length is right at 130 digits, so the failure has to come from decoding the hex and not
    // from the size check.
    EXPECT_THROW(derivePrivateKeyFromWalletSignatureNow(message, owner, bare.left(128) + QStringLiteral("zz")),
                 HexDecodingException);
}

TEST(WalletKeysTest, IdentitySourceReadsOnlyExactNames) {
    EXPECT_EQ(walletIdentitySourceFromStorage(QStringLiteral("walletDerived")), WalletIdentitySource::walletDerived);
    EXPECT_EQ(walletIdentitySourceFromStorage(QStringLiteral("imported")), WalletIdentitySource::imported);
    // Names match by exact case. A wrong case, an empty value and a missing value all fall back to
    // generated.
    for (const std::optional<QString>& other :
         {std::optional<QString>(QStringLiteral("WALLETDERIVED")), std::optional<QString>(QString()),
          std::optional<QString>()}) {
        EXPECT_EQ(walletIdentitySourceFromStorage(other), WalletIdentitySource::generated);
    }
}

// For a signature (r, s), the pair (r, n - s) is valid too, with n the curve order, once the
// recovery id's lowest bit is flipped. The test builds that twin by hand, and toLowS must undo
// both changes, as n - (n - s) = s.
TEST(WalletKeysTest, HighSIsFlippedToItsLowTwin) {
    const auto low = Secp256k1Keys::sign(Keccak256::hash("x"), EthHex::decode(kJunkKey));
    const Secp256k1Keys::Signature high{low.r, EthHex::word(Secp256k1Keys::order() - EthHex::fromBytes(low.s)),
                                        low.recoveryId ^ 1};
    const auto normalised = Secp256k1Keys::toLowS(high);
    EXPECT_EQ(normalised.s, low.s);
    EXPECT_EQ(normalised.recoveryId, low.recoveryId);
    // A signature that is already low must come back with its s unchanged, not flipped to the high
    // twin.
    EXPECT_EQ(Secp256k1Keys::toLowS(low).s, low.s);
}

} // namespace
} // namespace velkaris
