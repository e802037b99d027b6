/*
 * Holds the loaded identity in memory and keeps it in step with the wallet storage. A new,
 * imported or wallet-derived key goes through installKey, which writes the files first and changes
 * the members last; a stored key is loaded by runInit. An empty m_key means there is no identity,
 * and the address is computed from it on demand. Known delegations act as a cache in front of
 * chain reads: checkDelegation consults it first and fills it, and buildAuthorization signs only
 * when that check says no.
 */
#include "core/blockchain/wallet_service.h"

#include "core/blockchain/eth_hex.h"
#include "core/blockchain/lumivex_session.h"
#include "core/blockchain/secp256k1_keys.h"
#include "core/blockchain/velkaris_debug_print.h"
#include "core/blockchain/wallet_derivation_exception.h"
#include "core/blockchain/wallet_keys.h"
#include "core/debug/velkaris_log.h"
#include "core/files/app_directories.h"
#include "core/tasks/off_thread.h"
#include "platform/key_store.h"

#include <stdexcept>

namespace velkaris {

namespace wallet_service_detail {

// One leading "0x" removed, then every white-space character.
QString normalizeKey(const QString& keyText) {
    QString key = keyText;
    if (key.startsWith(QLatin1String("0x"))) key.remove(0, 2);
    key.removeIf([](QChar c) { return c.isSpace(); });
    return key;
}

// The bytes of a stored or imported key text; a malformed one throws.
QByteArray keyBytes(const QString& keyText) {
    const QByteArray key = EthHex::decode(normalizeKey(keyText));
    if (!Secp256k1Keys::isValidPrivateKey(key)) throw std::invalid_argument("the key is not a valid private key");
    return key;
}

// A phrase and the key derived from it, carried back together from the worker that made them.
struct NewIdentity {
    QString phrase;
    QString keyHex;
};

QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace wallet_service_detail

WalletService& WalletService::instance() {
    // Starts without storage; storage() fills it in at first use, which leaves start-up time to
    // call setStorage.
    static WalletService service(nullptr);
    return service;
}

WalletService::WalletService(std::shared_ptr<WalletKeyStorage> storage, std::function<QDateTime()> clock)
    : m_storage(std::move(storage)), m_clock(std::move(clock)) {
    // Calling an empty std::function throws, so a missing clock is replaced here once rather than
    // tested at each use.
    if (!m_clock) m_clock = [] { return QDateTime::currentDateTimeUtc(); };
}

void WalletService::setStorage(std::shared_ptr<WalletKeyStorage> storage) {
    m_storage = std::move(storage);
}

WalletKeyStorage& WalletService::storage() {
    // Built once and then kept, so a storage set earlier is never replaced here.
    if (!m_storage) {
        const AppDirectories dirs = AppDirectories::standard();
        m_storage = WalletKeyStorage::forPlatform(KeyStore::forPlatform(dirs), dirs.applicationSupport());
    }
    return *m_storage;
}

std::optional<QByteArray> WalletService::address() const {
    // Nothing caches the address, so it cannot go stale when the key is replaced.
    if (m_key.isEmpty()) return std::nullopt;
    return Secp256k1Keys::addressOf(m_key);
}

QString WalletService::addressFull() const {
    const std::optional<QByteArray> a = address();
    return a ? EthHex::encode(*a) : QString();
}

QString WalletService::addressShort() const {
    if (m_key.isEmpty()) return QStringLiteral("—");
    const QString full = addressFull();
    if (full.size() < 12) return full;
    // The first six characters include "0x", which leaves four digits at each end.
    return full.left(6) + QStringLiteral("...") + full.right(4);
}

// The reference points at m_key itself, which installKey and resetSession change; a caller that
// needs the key across a co_await should take a copy.
const QByteArray& WalletService::credentials() const {
    if (m_key.isEmpty()) throw std::logic_error("Wallet not available – identity was not initialized");
    return m_key;
}

// Delegations are stored and compared in this form, so a profile that writes the address in mixed
// case or without "0x" still matches.
QString WalletService::expectedImplementation(const ProofChainProfile& profile) {
    QString address = profile.accountImplAddress.trimmed().toLower();
    if (!address.isEmpty() && !address.startsWith(QLatin1String("0x"))) address.prepend(QLatin1String("0x"));
    return address;
}

QString WalletService::delegationTarget(const nlohmann::ordered_json& code) {
    if (!code.is_string()) return QString();
    QString text = QString::fromStdString(code.get<std::string>()).toLower();
    if (text.startsWith(QLatin1String("0x"))) text.remove(0, 2);
    // The delegation designator 0xef0100 followed by the 20-byte address.
    if (text.size() != 46 || !text.startsWith(QLatin1String("ef0100"))) return QString();
    return QStringLiteral("0x") + text.mid(6);
}

bool WalletService::isDelegatedOn(const ProofChainProfile& profile) const {
    const QString expected = expectedImplementation(profile);
    if (expected.isEmpty()) return false;
    const auto it = m_delegations.find(profile.chainId);
    // The address must match too, not just the chain: when a profile moves to another
    // implementation, the old record stops counting and the chain is asked again.
    return it != m_delegations.end() && it->second == expected;
}

QCoro::Task<> WalletService::init() {
    if (m_initialized) co_return;
    // A second caller during the first run waits for that run: two runs
    // would each make an identity, and the later would replace the earlier.
    if (m_pendingInit) {
        // A copy, because the running call resets m_pendingInit before it completes the signal; a
        // reference would point at a destroyed value by then.
        const CompletionSignal pending = *m_pendingInit;
        co_await pending;
        co_return;
    }
    const CompletionSignal done;
    m_pendingInit = done;
    co_await runInit();
    // Cleared before the waiters are woken, so none of them resumes while a finished run still
    // looks pending.
    m_pendingInit.reset();
    done.complete();
}

QCoro::Task<> WalletService::runInit() {
    using namespace wallet_service_detail;
    try {
        // An empty result and an exception lead to different ends. Nothing means the key file is
        // missing or cannot be decrypted, and a new identity follows below; a key store that fails
        // throws into the handler, which moves and creates no files, so a passing failure does not
        // displace a good identity.
        const std::optional<QString> stored = co_await storage().readPrivateKeyHex();
        if (stored && !stored->isEmpty()) {
            // A decrypted but malformed key throws here and also ends in the handler, with its
            // files left in place.
            const QByteArray key = keyBytes(*stored);
            const std::optional<QString> source = co_await storage().readIdentitySource();
            const std::optional<QString> owner = co_await storage().readLinkedOwnerAddress();
            WalletDelegations delegations = co_await storage().readDelegations();
            // The members are set only after the last read has succeeded, so a read that throws
            // cannot leave a half-loaded identity.
            m_key = key;
            m_identitySource = walletIdentitySourceFromStorage(source);
            m_linkedOwnerAddress = owner;
            m_initialized = true;
            m_delegations = std::move(delegations);
            velkarisDebugPrint(QStringLiteral("[WalletService] Loaded identity: ") + addressShort());
            co_return;
        }
        // Files without a readable key belong to an identity this run cannot
        // open (its device key is gone or replaced, or a file is damaged).
        // They are kept under another name, never overwritten: the identity
        // may still be recovered from them.
        const QStringList setAside = co_await storage().setAsideWalletFiles(m_clock());
        // On a first start there are no files to move, the list is empty and nothing is logged.
        if (!setAside.isEmpty()) {
            VelkarisLog::w(QStringLiteral("App"),
                           QStringLiteral("[WalletService] Stored identity could not be read; its files were set "
                                          "aside as .unreadable copies: ") +
                               setAside.join(QStringLiteral(", ")));
        }
        auto make = [] {
            const QStringList words = generateMnemonicWords();
            return NewIdentity{words.join(QLatin1Char(' ')), privateKeyHexFromMnemonic(words)};
        };
        // Turning the phrase into a key is slow on purpose, so both are made on a worker and the
        // interface stays responsive.
        const NewIdentity identity = co_await runOffThread(std::move(make));
        co_await installKey(identity.keyHex, std::nullopt, WalletIdentitySource::generated, identity.phrase);
        m_initialized = true;
        velkarisDebugPrint(QStringLiteral("[WalletService] Created identity: ") + addressFull());
    } catch (const std::exception& e) {
        // Set after a failure as well, so later calls to init return at once without a wallet. An
        // import or a restore can still install a key, and resetSession allows another try.
        m_initialized = true;
        velkarisDebugPrint(QStringLiteral("[WalletService] init failed (no wallet): ") + errorText(e));
    }
}

QCoro::Task<std::optional<QString>> WalletService::exportMnemonicPhrase() {
    // There is also nothing to export for an identity from a bare key or a wallet signature:
    // installKey was given no phrase and deleted the phrase file.
    if (m_key.isEmpty()) co_return std::nullopt;
    co_return co_await storage().readMnemonicPhrase();
}

QCoro::Task<std::optional<QString>> WalletService::exportPrivateKeyHex() {
    if (m_key.isEmpty()) co_return std::nullopt;
    // Read back from the storage rather than encoded from m_key, so it gives the text as it was
    // written.
    co_return co_await storage().readPrivateKeyHex();
}

QCoro::Task<> WalletService::installKey(QString keyHex, std::optional<QString> owner, WalletIdentitySource source,
                                        std::optional<QString> phrase) {
    using namespace wallet_service_detail;
    const QString key = normalizeKey(keyHex);
    // Decoded before the first write, so an invalid key throws while the stored identity is still
    // untouched.
    const QByteArray bytes = keyBytes(key);
    // The key file is the identity: it is written after the phrase and the
    // emptied delegations, so a write cut short never pairs a new key with
    // an old phrase or with the old key's delegations.
    co_await storage().writeDelegations({});
    co_await storage().writeMnemonicPhrase(phrase);
    co_await storage().writePrivateKeyHex(key);
    co_await storage().writeIdentitySource(walletIdentitySourceName(source));
    co_await storage().writeLinkedOwnerAddress(owner);
    // Memory follows only once every write is done; if one throws, the service goes on with the
    // identity it had.
    m_key = bytes;
    m_identitySource = source;
    m_linkedOwnerAddress = owner;
    // A new key is never known to be delegated.
    m_delegations.clear();
}

QCoro::Task<> WalletService::importFromBackup(QString text) {
    // The words are checked here on the calling thread, which is cheap; only the derivation of the
    // key goes to a worker.
    if (const std::optional<QStringList> words = parseMnemonicPhrase(text)) {
        const QStringList copy = *words;
        // The lambda owns its copy of the words, so the worker shares no data with this coroutine.
        auto derive = [copy] { return privateKeyHexFromMnemonic(copy); };
        const QString key = co_await runOffThread(std::move(derive));
        co_await installKey(key, std::nullopt, WalletIdentitySource::imported, words->join(QLatin1Char(' ')));
        velkarisDebugPrint(QStringLiteral("[WalletService] Imported from mnemonic: ") + addressShort());
        co_return;
    }
    auto parse = [text] { return parseBackupPrivateKeyHex(text); };
    const std::optional<QString> key = co_await runOffThread(std::move(parse));
    // Thrown before installKey, so a bad text leaves both files and memory as they were.
    if (!key) throw WalletDerivationException(QStringLiteral("Invalid backup key format"));
    // No phrase belongs to a bare key, and passing none deletes the phrase of the identity being
    // replaced.
    co_await installKey(*key, std::nullopt, WalletIdentitySource::imported, std::nullopt);
    velkarisDebugPrint(QStringLiteral("[WalletService] Imported identity: ") + addressShort());
}

QCoro::Task<> WalletService::restoreFromWalletSignature(QString ownerAddress, QString signatureHex) {
    // The message is rebuilt from the owner rather than taken from the caller, so only a signature
    // over exactly this text passes. A mismatch throws before installKey and changes nothing.
    const QString message = buildWalletDerivationMessage(ownerAddress);
    const QString key = co_await derivePrivateKeyFromWalletSignature(message, ownerAddress, signatureHex);
    co_await installKey(key, ownerAddress, WalletIdentitySource::walletDerived, std::nullopt);
    velkarisDebugPrint(QStringLiteral("[WalletService] Wallet-derived identity for owner ") + ownerAddress +
                       QStringLiteral(" → ") + addressShort());
}

void WalletService::resetSession() {
    // Only memory is cleared. The files stay, so the next init loads the stored identity again.
    m_initialized = false;
    m_key.clear();
    m_delegations.clear();
}

QCoro::Task<> WalletService::rememberDelegation(std::int64_t chainId, QString implementation) {
    // Memory comes first: if the write throws, the chain still counts as delegated for the rest of
    // this run.
    m_delegations[chainId] = implementation;
    co_await storage().writeDelegations(m_delegations);
}

QCoro::Task<bool> WalletService::checkDelegation(ProofChainProfile profile) {
    using namespace wallet_service_detail;
    const QString expected = expectedImplementation(profile);
    if (m_key.isEmpty() || !profile.hasAccountAbstraction() || expected.isEmpty()) co_return false;
    // A known delegation is answered without asking the chain. Only positive answers are
    // remembered, so a "no" is asked again each time.
    if (isDelegatedOn(profile)) co_return true;
    const std::string account = addressFull().toStdString();
    try {
        // The account is captured by value, so the request does not depend on a local variable of
        // this function.
        std::function<QCoro::Task<nlohmann::ordered_json>(Lumivex&)> read = [account](Lumivex& client) {
            return client.rpc(QStringLiteral("eth_getCode"), nlohmann::ordered_json::array({account, "latest"}));
        };
        const nlohmann::ordered_json code = co_await withLumivexForChain<nlohmann::ordered_json>(profile, read);
        // An undelegated account gives "" here, which never equals expected, as that was found not
        // to be empty above.
        if (delegationTarget(code) != expected) co_return false;
        co_await rememberDelegation(profile.chainId, expected);
        co_return true;
    } catch (const std::exception& e) {
        velkarisDebugPrint(QStringLiteral("[WalletService] checkDelegation error: ") + errorText(e));
    }
    // Reached after an exception. If the chain read failed, this is false; if the chain confirmed
    // the delegation and only the file write failed, the entry is already in memory and the answer
    // is true.
    co_return isDelegatedOn(profile);
}

void WalletService::markDelegated(const ProofChainProfile& profile) {
    const QString expected = expectedImplementation(profile);
    if (expected.isEmpty()) return;
    const auto it = m_delegations.find(profile.chainId);
    // Already recorded, so repeated calls cost no further file write.
    if (it != m_delegations.end() && it->second == expected) return;
    m_delegations[profile.chainId] = expected;
    // Written in the background; the service outlives the write (it is the
    // process's), and a failed write only costs one chain read later.
    auto write = [](std::shared_ptr<WalletKeyStorage> target, WalletDelegations delegations) -> QCoro::Task<> {
        try {
            co_await target->writeDelegations(std::move(delegations));
        } catch (const std::exception& e) {
            velkarisDebugPrint(QStringLiteral("[WalletService] delegation write failed: ") +
                               wallet_service_detail::errorText(e));
        }
    };
    // Called for its side effect: it fills m_storage if nothing has used the storage yet, as the
    // next line passes that pointer on.
    storage();
    write(m_storage, m_delegations);
}

QCoro::Task<std::optional<SignedEip7702Authorization>> WalletService::buildAuthorization(ProofChainProfile profile) {
    using namespace wallet_service_detail;
    if (m_key.isEmpty() || !profile.hasAccountAbstraction()) co_return std::nullopt;
    // An account already delegated to this implementation needs no authorization, so nothing is
    // signed.
    if (co_await checkDelegation(profile)) {
        velkarisDebugPrint(QStringLiteral("[WalletService] Already delegated"));
        co_return std::nullopt;
    }
    const QString delegate = profile.accountImplAddress;
    // checkDelegation also says no when the profile names no implementation, so that case is
    // caught here before anything is signed.
    if (delegate.isEmpty()) co_return std::nullopt;
    BigInt nonce = 0;
    const std::string account = addressFull().toStdString();
    // An EIP-7702 authorization takes effect only if its nonce equals the account's own, so the
    // count is read from the chain each time. "0x1a" becomes 26. If the read throws or the answer
    // is not a text, no authorization is made.
    try {
        std::function<QCoro::Task<nlohmann::ordered_json>(Lumivex&)> read = [account](Lumivex& client) {
            return client.rpc(QStringLiteral("eth_getTransactionCount"),
                              nlohmann::ordered_json::array({account, "latest"}));
        };
        const nlohmann::ordered_json count = co_await withLumivexForChain<nlohmann::ordered_json>(profile, read);
        if (!count.is_string()) throw std::runtime_error("transaction count is not a text: " + count.dump());
        QString digits = QString::fromStdString(count.get<std::string>());
        if (digits.startsWith(QLatin1String("0x"))) digits.remove(0, 2);
        nonce = EthHex::parseHexNumber(digits).value_or(BigInt(0));
    } catch (const std::exception& e) {
        velkarisDebugPrint(QStringLiteral("[WalletService] auth nonce failed: ") + errorText(e));
        co_return std::nullopt;
    }
    try {
        SignedEip7702Authorization signedAuth;
        // The chain id is part of what is signed, so an authorization made for this profile does
        // not count on another chain.
        signedAuth.auth = Eip7702Authorization{BigInt(profile.chainId), delegate, nonce};
        signedAuth.signature = signedAuth.auth.sign(m_key);
        co_return signedAuth;
    } catch (const std::exception& e) {
        velkarisDebugPrint(QStringLiteral("[WalletService] authorization failed: ") + errorText(e));
        co_return std::nullopt;
    }
}

} // namespace velkaris
