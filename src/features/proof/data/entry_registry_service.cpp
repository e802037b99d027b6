/*
 * Registers a pair of 32-byte hashes in a chain's registry contract and reads such registrations
 * back. Writing runs as one long coroutine: check the input, build a user operation, get its gas
 * limits, sign and send it, poll for its receipt, then ask the registry itself before reporting
 * success. Reading goes through eth_call, with answers cut into 32-byte words and decoded by
 * shared helpers; a revert without data leads to an older registry named by the current one. Since
 * an identity can vanish or a call can fail between awaits, the write path checks the wallet again
 * and keeps the hashes it has already obtained for its result.
 */
#include "features/proof/data/entry_registry_service.h"

#include "core/blockchain/bundler_exception.h"
#include "core/blockchain/eth_hex.h"
#include "core/blockchain/keccak256.h"
#include "core/blockchain/lumivex_error.h"
#include "core/blockchain/lumivex_session.h"
#include "core/blockchain/user_operations.h"
#include "core/blockchain/wallet_service.h"
#include "core/debug/velkaris_log.h"
#include "core/entry/canonical_snapshot.h"
#include "features/proof/data/proof_cost_log.h"

#include <QCoroTimer>
#include <QRegularExpression>

namespace velkaris {

namespace entry_registry_service_detail {

using Json = nlohmann::ordered_json;

// The first four bytes of the Keccak-256 hash of the signature text. The text must be in ABI form,
// with full type names and no spaces or parameter names, since one differing character selects
// another function.
QByteArray selector(const char* signature) { return Keccak256::hash(QByteArray(signature)).left(4); }

// Turns the parser's exception into none, so that callers can test a hash before they dereference
// it.
std::optional<QByteArray> tryBytes32(const QString& hex) {
    try {
        return CanonicalSnapshot::hexToBytes32(hex);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Left-pads an address to an ABI word: 12 zero bytes and the 20 address bytes make 32. An address
// of any other length would shift the arguments that follow it.
QByteArray addressWord(const QString& address) { return QByteArray(12, '\0') + EthHex::decode(address); }

QString withoutPrefix(QString text) {
    if (text.startsWith(QLatin1String("0x"))) text.remove(0, 2);
    return text;
}

// The 32-byte words of a call's answer.
QList<QByteArray> words(const Json& answer) {
    // A non-text answer throws and so ends up with the caller's other call failures, instead of
    // looking like an empty answer.
    if (!answer.is_string()) throw std::runtime_error("call answer is not a text: " + answer.dump());
    const QByteArray bytes = EthHex::decode(QString::fromStdString(answer.get<std::string>()));
    QList<QByteArray> out;
    // Only full words are kept: 70 bytes give two words and the last 6 bytes are dropped. An
    // answer shorter than one word gives an empty list, so callers check the size before indexing.
    for (qsizetype at = 0; at + 32 <= bytes.size(); at += 32) out.append(bytes.mid(at, 32));
    return out;
}

std::int64_t wordToInt(const QByteArray& word) {
    // The range is checked on the big number, before the cast, because a 256-bit word can hold far
    // more than 64 bits and would otherwise turn into an unrelated id or time.
    const BigInt value = EthHex::fromBytes(word);
    if (value > BigInt(std::numeric_limits<std::int64_t>::max()))
        throw std::out_of_range("registry number out of range");
    return static_cast<std::int64_t>(value);
}

// (exactMatch, proofId, registeredAt) as the verify calls answer them.
VerifyProofResult decodeVerify(const QList<QByteArray>& w) {
    // Needs three words and ignores further ones, so the longer resolve answers can be decoded
    // here too.
    if (w.size() < 3) throw std::runtime_error("verify answer too short");
    VerifyProofResult r;
    r.exactMatch = EthHex::fromBytes(w[0]) != 0;
    const std::int64_t id = wordToInt(w[1]);
    // Id 0 leaves proofId empty. Callers therefore test proofId together with exactMatch before
    // they treat the answer as a registration.
    if (id != 0) r.proofId = id;
    const std::int64_t at = wordToInt(w[2]);
    // Seconds beyond what a date can hold are not a time.
    if (at > 253402300799) throw std::out_of_range("registration time out of range");
    // A time of 0 likewise stays unset, so it is not shown as a date in 1970.
    if (at != 0) r.registeredAt = Instant::fromSeconds(at);
    return r;
}

QString decodeAddress(const QByteArray& word) {
    // An address fills the last 20 bytes of its word. Anything in the first 12 means that the word
    // is some other value, which would otherwise be cut down to a plausible but wrong address.
    if (word.left(12) != QByteArray(12, '\0')) throw std::runtime_error("not an address");
    return EthHex::encode(word.mid(12));
}

bool isLegacyHistoryRevert(const RevertError& e) {
    // A revert that carries no data, given as blank text or "0x", is the sign to ask the older
    // registry. A revert with data such as "0x08c379a0..." is a real refusal and must reach the
    // caller as a failure.
    const QString data = e.data().trimmed();
    return data.isEmpty() || data == QLatin1String("0x");
}

// Rethrows the stored exception to get its type back. BundlerException has its own handler ahead
// of the general one so that its message() is used instead of what().
QString failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const BundlerException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// Reads a contract at the latest block without sending a transaction. The arguments are taken by
// value because the coroutine can be suspended after the caller's temporaries are gone; the lambda
// holds its own copies for the same reason.
QCoro::Task<Json> ethCall(ProofChainProfile chain, QString to, QByteArray data) {
    std::function<QCoro::Task<Json>(Lumivex&)> call = [to, data](Lumivex& client) {
        return client.rpc(QStringLiteral("eth_call"),
                          Json::array({Json{{"to", to.toStdString()}, {"data", EthHex::encode(data).toStdString()}},
                                       "latest"}));
    };
    auto calling = withLumivexForChain<Json>(std::move(chain), std::move(call));
    Json answer = co_await std::move(calling);
    co_return answer;
}

// The older registry's answer to verify, or none when there is no older one.
QCoro::Task<std::optional<VerifyProofResult>> verifyInLegacyRegistry(ProofChainProfile chain, QString registry,
                                                                     QByteArray content, QByteArray binding) {
    // Takes two calls: the current registry names its predecessor, then that one is asked for the
    // pair.
    const QByteArray historyCall = selector("historicalRegistry()");
    auto asking = ethCall(chain, registry, historyCall);
    const Json history = co_await std::move(asking);
    const QList<QByteArray> w = words(history);
    if (w.isEmpty()) throw std::runtime_error("historicalRegistry answer too short");
    const QString older = decodeAddress(w[0]);
    // A word of zeros is the zero address, which means that there is no predecessor. It passes
    // decodeAddress above, so it has to be caught here before a call is made to it.
    if (w[0] == QByteArray(32, '\0')) co_return std::nullopt;
    // The predecessor is asked for the pair alone. A submitter given to the calling method plays
    // no part in this answer.
    const QByteArray verifyCall = selector("verify(bytes32,bytes32)") + content + binding;
    auto verifying = ethCall(chain, older, verifyCall);
    const Json answer = co_await std::move(verifying);
    co_return decodeVerify(words(answer));
}

// A result with an error text. The pending flag is set where the operation was sent but its
// outcome is still open: no receipt in time, or a registration not yet seen in the registry.
RegisterProofResult failure(const QString& error, bool pending = false) {
    RegisterProofResult r;
    r.error = error;
    r.pending = pending;
    return r;
}

} // namespace entry_registry_service_detail

using namespace entry_registry_service_detail;

// The shared instance, made on first use. The constructor is public, so a separate instance with
// its own wallet, sleep and clock can be made as well.
EntryRegistryService& EntryRegistryService::instance() {
    static EntryRegistryService service;
    return service;
}

EntryRegistryService::EntryRegistryService() {
    // The empty arguments select the real sleep and clock, so both members can be called from the
    // start without a null check.
    setSleep({});
    setClock({});
}

void EntryRegistryService::setSleep(Sleep sleep) {
    // The default lambda captures nothing, so its coroutine does not depend on the lambda object
    // staying alive; the wait is a by-value parameter kept in the coroutine's own frame.
    if (!sleep) sleep = [](std::chrono::milliseconds wait) -> QCoro::Task<> { co_await QCoro::sleepFor(wait); };
    m_sleep = std::move(sleep);
}

void EntryRegistryService::setClock(std::function<Instant()> clock) {
    // An empty function restores the system clock, which keeps m_clock callable at all times.
    m_clock = clock ? std::move(clock) : [] { return Instant::systemNow(); };
}

// Looked up anew at each call, so a wallet set later takes effect at the next use. The service
// does not own the wallet it is given, which must outlive any running registration.
WalletService& EntryRegistryService::wallet() { return m_wallet ? *m_wallet : WalletService::instance(); }

std::optional<QString> EntryRegistryService::tryAddress(const QString& text) {
    QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // The prefix test knows only the lower-case form. "0X" followed by 40 digits gets a second
    // prefix and then fails the pattern.
    if (!t.startsWith(QLatin1String("0x"))) t.prepend(QLatin1String("0x"));
    static const QRegularExpression pattern(QStringLiteral("^0x[0-9a-fA-F]{40}$"));
    if (!pattern.match(t).hasMatch()) return std::nullopt;
    // Lower-casing gives one form for addresses that differ only in letter case. The mixed-case
    // checksum is not verified.
    return t.toLower();
}

QCoro::Task<RegisterProofResult> EntryRegistryService::registerProof(ProofChainProfile chain, QString contentHashHex,
                                                                     QString bindingHashHex,
                                                                     ProgressCallback onProgress,
                                                                     SubmittedCallback onSubmitted) {
    // The preconditions are tested before any network call, so each of these failures means that
    // nothing was sent. The registry address is only tested for being present here; its form is
    // checked in registerViaUserOp.
    if (chain.registryAddress.isEmpty()) co_return failure(QStringLiteral("Proof registry not configured"));
    if (!chain.hasAccountAbstraction())
        co_return failure(QStringLiteral("Account abstraction not configured (bundler/paymaster required)"));
    if (!wallet().hasIdentity()) co_return failure(QStringLiteral("Identity not initialized"));
    // registerViaUserOp parses both hashes again and dereferences the results without a test, so
    // it relies on this check.
    if (!tryBytes32(contentHashHex) || !tryBytes32(bindingHashHex))
        co_return failure(QStringLiteral("Invalid hash (expected 64 hex chars)"));
    auto registering = registerViaUserOp(std::move(chain), std::move(contentHashHex), std::move(bindingHashHex),
                                         std::move(onProgress), std::move(onSubmitted));
    RegisterProofResult result = co_await std::move(registering);
    co_return result;
}

QCoro::Task<RegisterProofResult> EntryRegistryService::registerViaUserOp(ProofChainProfile chain,
                                                                         QString contentHashHex,
                                                                         QString bindingHashHex,
                                                                         ProgressCallback onProgress,
                                                                         SubmittedCallback onSubmitted) {
    // The reference to onProgress stays valid across the awaits because the parameter lives in
    // this coroutine's frame as long as the lambda does.
    const auto report = [&onProgress](ProveStep step) {
        if (onProgress) onProgress(step);
    };
    report(ProveStep::buildingTransaction);
    const QString sender = wallet().addressFull();
    const std::optional<QString> registry = tryAddress(chain.registryAddress);
    if (!registry) co_return failure(QStringLiteral("Invalid registry address"));

    // Declared outside the try so that an exception after sending still returns the hashes known
    // by then. With them the caller can follow an operation that is already on its way.
    std::optional<QString> userOpHash;
    std::optional<QString> txHash;
    std::exception_ptr error;
    try {
        const QByteArray registerCall =
            selector("register(bytes32,bytes32)") + *tryBytes32(contentHashHex) + *tryBytes32(bindingHashHex);
        const QByteArray callData = buildExecuteCallData(registerCall, *registry, 0);
        // Lives in this frame until the end, as the sending and receipt coroutines below work on
        // it by reference.
        BundlerClient bundler(chain.bundlerUrl, chain.bundlerTlsPins, m_bundlerTimeout);

        // The account's EntryPoint nonce of key 0: getNonce(sender, 0).
        const QByteArray nonceCall = selector("getNonce(address,uint192)") + addressWord(sender) + QByteArray(32, '\0');
        auto nonceAsking = ethCall(chain, chain.entryPointAddress, nonceCall);
        const Json nonceAnswer = co_await std::move(nonceAsking);
        // An answer that is not text or not a readable number counts as nonce 0, which is the
        // nonce of an account that has sent nothing under this key.
        const BigInt nonce = nonceAnswer.is_string()
                                 ? EthHex::parseHexNumber(withoutPrefix(QString::fromStdString(nonceAnswer.get<std::string>())))
                                       .value_or(BigInt(0))
                                 : BigInt(0);
        VelkarisLog::i(QStringLiteral("EntryRegistry"),
                       QStringLiteral("register on %1: sender=%2 entryPointNonce=%3")
                           .arg(chain.id == ProofChainId::gnosis ? QStringLiteral("gnosis") : QStringLiteral("sepolia"),
                                sender, QString::fromStdString(nonce.str())));
        auto pricing = bundler.getGasPrices();
        const BundlerClient::GasPrices prices = co_await std::move(pricing);

        // The delegation check is awaited before isDelegatedOn is asked. Only an account not yet
        // delegated on this chain gets an authorization, which then travels with the operation
        // itself.
        auto checking = wallet().checkDelegation(chain);
        co_await std::move(checking);
        std::optional<SignedEip7702Authorization> authorization;
        if (!wallet().isDelegatedOn(chain)) {
            auto authorizing = wallet().buildAuthorization(chain);
            authorization = co_await std::move(authorizing);
            if (!authorization) {
                co_return failure(QStringLiteral("EIP-7702 delegation could not be prepared. Lumivex must be "
                                                 "available for eth_getTransactionCount."));
            }
        }

        // The gas limits are provisional and are replaced by the bundler's estimate or the
        // fall-back. The signature is a filler of 130 hex digits, or 65 bytes, the length of a
        // real ECDSA signature, so that the estimate sees an operation of true size; the signer
        // below puts in the real one.
        UserOperation op{{"sender", sender.toStdString()},
                         {"nonce", toHex(nonce).toStdString()},
                         {"callData", EthHex::encode(callData).toStdString()},
                         {"callGasLimit", 500000},
                         {"verificationGasLimit", 500000},
                         {"preVerificationGas", 100000},
                         {"maxFeePerGas", toHex(prices.maxFeePerGas).toStdString()},
                         {"maxPriorityFeePerGas", toHex(prices.maxPriorityFeePerGas).toStdString()},
                         {"paymaster", chain.paymasterAddress.toStdString()},
                         {"paymasterVerificationGasLimit", 200000},
                         {"paymasterPostOpGasLimit", 100000},
                         {"paymasterData", "0x"},
                         {"signature", "0x" + std::string(130, 'f')}};
        op = formatUserOp(op);
        // Must be in place before the estimate, because without the delegation the account has no
        // code that the bundler could run.
        if (authorization) op["eip7702Auth"] = authorization->toJson();

        // The failure is carried out of the handler as text because co_await is not allowed inside
        // a catch block, and the fall-back needs a further call.
        std::optional<QString> estimateError;
        try {
            auto estimating = bundler.estimateUserOperationGas(op, chain.entryPointAddress);
            const UserOpGasEstimate estimate = co_await std::move(estimating);
            op["callGasLimit"] = toHex(estimate.callGasLimit).toStdString();
            op["verificationGasLimit"] = toHex(estimate.verificationGasLimit).toStdString();
            op["preVerificationGas"] = toHex(estimate.preVerificationGas).toStdString();
            // The paymaster limits are optional in the estimate; where one is absent, the value
            // set above stays.
            if (estimate.paymasterVerificationGasLimit)
                op["paymasterVerificationGasLimit"] = toHex(*estimate.paymasterVerificationGasLimit).toStdString();
            if (estimate.paymasterPostOpGasLimit)
                op["paymasterPostOpGasLimit"] = toHex(*estimate.paymasterPostOpGasLimit).toStdString();
        } catch (const std::exception& e) {
            const auto* bundlerError = dynamic_cast<const BundlerException*>(&e);
            estimateError = bundlerError ? bundlerError->message() : QString::fromUtf8(e.what());
        }
        if (estimateError) {
            // Only failures classed as retryable go on with fall-back limits. Any other one ends
            // here, before anything is signed or sent.
            if (!isRetryableGasEstimateFailure(*estimateError))
                co_return failure(QStringLiteral("Bundler gas estimate: ") + *estimateError);
            VelkarisLog::i(QStringLiteral("App"),
                           QStringLiteral("[EntryRegistry] gas estimate failed, using fallback limits: ") + *estimateError);
            // AA20 is the EntryPoint's code for an account that is not deployed. The flag is set
            // only if an authorization is also present, since the account's code then arrives with
            // this very operation.
            applyFallbackUserOpGasLimits(op, estimateError->contains(QLatin1String("AA20")) && authorization);
            // The registry call's own estimate, with a margin, in case the
            // fall-back call gas is too small for it.
            try {
                const Json params = Json::array(
                    {Json{{"from", sender.toStdString()},
                          {"to", registry->toStdString()},
                          {"data", EthHex::encode(registerCall).toStdString()}},
                     "latest"});
                // The parameters are captured by value, so the request does not depend on the
                // surrounding block.
                std::function<QCoro::Task<Json>(Lumivex&)> estimateCall = [params](Lumivex& client) {
                    return client.rpc(QStringLiteral("eth_estimateGas"), params);
                };
                auto estimatingCall = withLumivexForChain<Json>(chain, std::move(estimateCall));
                const Json answer = co_await std::move(estimatingCall);
                const auto estimated = EthHex::parseHexNumber(
                    withoutPrefix(QString::fromStdString(answer.get<std::string>())));
                if (!estimated) throw std::runtime_error("unreadable gas estimate");
                // Thirty percent and a fixed 30000 on top: an estimate of 100000 becomes 130000 +
                // 30000 = 160000. Multiplying before dividing keeps the integer division from
                // losing the fraction early.
                const BigInt raised = *estimated * 13 / 10 + 30000;
                const QString currentText =
                    op["callGasLimit"].is_string() ? QString::fromStdString(op["callGasLimit"].get<std::string>())
                                                   : QString::fromStdString(op["callGasLimit"].dump());
                const BigInt current = EthHex::parseHexNumber(withoutPrefix(currentText)).value_or(BigInt(0));
                if (raised > current) {
                    op["callGasLimit"] = toHex(raised).toStdString();
                    VelkarisLog::i(QStringLiteral("EntryRegistry"),
                                   QStringLiteral("callGasLimit raised to %1 from Lumivex estimate %2")
                                       .arg(QString::fromStdString(raised.str()),
                                            QString::fromStdString(estimated->str())));
                }
            } catch (const std::exception& e) {
                // Not fatal: the operation goes on with the limits it already has. An answer that
                // is not text also lands here, through the exception of the JSON conversion.
                VelkarisLog::i(QStringLiteral("App"),
                               QStringLiteral("[EntryRegistry] call gas estimate failed: ") + QString::fromUtf8(e.what()));
            }
        }

        report(ProveStep::submitting);
        // The signer holds a pointer to the wallet and its own copies of the chain and
        // authorization, so it needs nothing else from this object.
        WalletService* signingWallet = &wallet();
        const ProofChainProfile signingChain = chain;
        auto signer = [signingWallet, signingChain, authorization](UserOperation& userOp) {
            // The hash covers the gas fields, so a signature fits only the exact operation it was
            // made for. That is why the sender gets a function to call and not a finished
            // signature: a changed preVerificationGas needs a new one.
            const QByteArray hash =
                computeUserOpHash(userOp, signingChain.entryPointAddress, signingChain.chainId);
            // Several awaits lie between the check in registerProof and this point, and the
            // identity may have gone in the meantime.
            if (!signingWallet->hasIdentity())
                throw std::logic_error("Wallet not available – identity was not initialized");
            userOp["signature"] = EthHex::encode(signUserOpHash(hash, signingWallet->credentials())).toStdString();
            if (authorization) userOp["eip7702Auth"] = authorization->toJson();
        };
        auto sending = sendUserOperationWithPreVerificationRetry(bundler, op, chain.entryPointAddress, signer);
        // From here on the operation is out, and each result below carries its hash.
        userOpHash = co_await std::move(sending);

        // Awaited before the long receipt wait, so the caller can store the hash even if the
        // application ends while polling. A failure to store is only logged, as the operation can
        // no longer be called back.
        if (onSubmitted) {
            try {
                auto storing = onSubmitted(*userOpHash);
                co_await std::move(storing);
            } catch (const std::exception& e) {
                VelkarisLog::i(QStringLiteral("App"), QStringLiteral("[EntryRegistry] immediate UserOp persistence failed: ") +
                                                          QString::fromUtf8(e.what()));
            }
        }

        report(ProveStep::awaitingConfirmation);
        auto waiting = waitForUserOpReceipt(bundler, *userOpHash);
        const std::optional<UserOpReceipt> receipt = co_await std::move(waiting);
        // No receipt does not mean refused: the operation may still be included, so the result is
        // pending and keeps the hash for a later query.
        if (!receipt) {
            RegisterProofResult r = failure(QStringLiteral("Proof submission timed out"), true);
            r.userOpHash = userOpHash;
            co_return r;
        }
        txHash = receipt->transactionHash;
        // A receipt without success is final: the operation was included but failed, so the result
        // is not pending.
        if (!receipt->success) {
            RegisterProofResult r = failure(receipt->reason.value_or(QStringLiteral("UserOp failed")));
            r.userOpHash = userOpHash;
            r.txHash = txHash;
            co_return r;
        }
        // Recorded once the receipt reports success and before the registry is read, so the cost
        // is kept even if that check stays open.
        ProofCostLog::instance().record(receipt->actualGasUsed, chain, *userOpHash, m_clock());
        // Marked only after a successful receipt, and only if this operation carried the
        // authorization. After a failure the next registration checks the delegation again.
        if (authorization) wallet().markDelegated(chain);
        // The wait can last minutes, and the address read below needs an identity that is still
        // there.
        if (!wallet().hasIdentity()) {
            RegisterProofResult r = failure(QStringLiteral("Identity not initialized"));
            r.userOpHash = userOpHash;
            r.txHash = txHash;
            co_return r;
        }
        auto verifying = verifyForSubmitterOnChain(chain, contentHashHex, bindingHashHex, wallet().addressFull());
        const VerifyProofResult verified = co_await std::move(verifying);
        // A successful receipt alone is not enough. Success is reported only when the registry
        // returns an exact match with an id for this account.
        if (verified.exactMatch && verified.proofId) {
            RegisterProofResult r;
            r.proofId = verified.proofId;
            // The registry's own time is preferred; the local clock stands in if the registry gave
            // none.
            r.registeredAt = verified.registeredAt.value_or(m_clock());
            r.userOpHash = userOpHash;
            r.txHash = txHash;
            co_return r;
        }
        RegisterProofResult r = failure(QStringLiteral("Proof submitted but exact Lumivex verification is pending."), true);
        r.userOpHash = userOpHash;
        r.txHash = txHash;
        co_return r;
    } catch (...) {
        error = std::current_exception();
    }
    // A bundler refusal speaks for itself; a chain read names its origin.
    QString text = failureText(error);
    // Rethrown a second time only to single out LumivexError. For other types the empty handler
    // leaves the text as it is.
    try {
        std::rethrow_exception(error);
    } catch (const LumivexError& e) {
        text = QStringLiteral("Lumivex error: ") + e.toString();
    } catch (...) {
    }
    // An empty userOpHash in this result means that the failure came before the bundler accepted
    // the operation.
    RegisterProofResult r = failure(text);
    r.userOpHash = userOpHash;
    r.txHash = txHash;
    co_return r;
}

QCoro::Task<std::optional<UserOpReceipt>> EntryRegistryService::waitForUserOpReceipt(BundlerClient& client,
                                                                                     QString userOpHash) {
    // Pauses 4 seconds after each poll, the last included, so 30 polls without a receipt take at
    // least 120 seconds plus the time of the requests.
    for (int poll = 0; poll < kReceiptPolls; ++poll) {
        try {
            auto polling = client.getUserOperationReceipt(userOpHash);
            std::optional<UserOpReceipt> receipt = co_await std::move(polling);
            if (receipt) co_return receipt;
        } catch (const std::exception& e) {
            // A failed poll counts as no receipt yet. Giving up here would report a failure for an
            // operation that may well go through.
            VelkarisLog::i(QStringLiteral("App"), QStringLiteral("[EntryRegistry] receipt poll: ") + QString::fromUtf8(e.what()));
        }
        auto pausing = m_sleep(kReceiptPollPause);
        co_await std::move(pausing);
    }
    co_return std::nullopt;
}

QCoro::Task<VerifyProofResult> EntryRegistryService::verifyOnChain(ProofChainProfile chain, QString contentHashHex,
                                                                   QString bindingHashHex,
                                                                   std::optional<QString> submitterAddress) {
    const auto content = tryBytes32(contentHashHex);
    const auto binding = tryBytes32(bindingHashHex);
    // Unusable input gives a plain negative answer with no failure text; that text is set only
    // when the chain calls fail.
    if (chain.registryAddress.isEmpty() || !content || !binding) co_return VerifyProofResult{};
    const std::optional<QString> registry = tryAddress(chain.registryAddress);
    if (!registry) co_return VerifyProofResult{};
    std::optional<QString> submitter;
    // A blank submitter means no filter. One that is present but unreadable ends the query,
    // because dropping it would silently widen the question to registrations by anyone.
    if (submitterAddress && !submitterAddress->trimmed().isEmpty()) {
        submitter = tryAddress(*submitterAddress);
        if (!submitter) co_return VerifyProofResult{};
    }
    std::exception_ptr error;
    try {
        const QByteArray data = submitter ? selector("verifyForSubmitter(address,bytes32,bytes32)") +
                                                addressWord(*submitter) + *content + *binding
                                          : selector("verify(bytes32,bytes32)") + *content + *binding;
        auto asking = ethCall(chain, *registry, data);
        const Json answer = co_await std::move(asking);
        co_return decodeVerify(words(answer));
    } catch (...) {
        // Kept for use after the handler, since the older registry must be awaited and a catch
        // block cannot do that.
        error = std::current_exception();
    }
    try {
        // The inner try sorts the failure: a revert without data falls through to the older
        // registry, while anything else passes to the outer handler and becomes the failure text.
        // Errors from the older registry end there too.
        try {
            std::rethrow_exception(error);
        } catch (const RevertError& e) {
            if (!isLegacyHistoryRevert(e)) throw;
        }
        auto older = verifyInLegacyRegistry(chain, *registry, *content, *binding);
        const auto legacy = co_await std::move(older);
        // No older registry gives a plain negative answer without failure text, as the question
        // was answered.
        co_return legacy.value_or(VerifyProofResult{});
    } catch (const std::exception& e) {
        VelkarisLog::i(QStringLiteral("App"), QStringLiteral("[EntryRegistry] verifyOnChain: ") + QString::fromUtf8(e.what()));
        VerifyProofResult unanswered;
        unanswered.failure = QString::fromUtf8(e.what());
        co_return unanswered;
    }
    co_return VerifyProofResult{};
}

QCoro::Task<VerifyProofResult> EntryRegistryService::verifyForSubmitterOnChain(ProofChainProfile chain,
                                                                               QString contentHashHex,
                                                                               QString bindingHashHex,
                                                                               QString submitter) {
    const auto content = tryBytes32(contentHashHex);
    const auto binding = tryBytes32(bindingHashHex);
    const auto account = tryAddress(submitter);
    if (!content || !binding || !account) co_return VerifyProofResult{};
    for (int attempt = 0; attempt < kVerifyAttempts; ++attempt) {
        if (attempt > 0) {
            // The first attempt does not wait. The seven others wait 3, 4 and so on up to 9
            // seconds, 42 in all.
            auto pausing = m_sleep(std::chrono::seconds(attempt + 2));
            co_await std::move(pausing);
        }
        const std::optional<QString> registry = tryAddress(chain.registryAddress);
        if (!registry) continue;
        try {
            const QByteArray data = selector("verifyForSubmitter(address,bytes32,bytes32)") + addressWord(*account) +
                                    *content + *binding;
            auto asking = ethCall(chain, *registry, data);
            const Json answer = co_await std::move(asking);
            const VerifyProofResult result = decodeVerify(words(answer));
            // Only a full hit ends the loop. A negative answer is tried again, because the node
            // asked may not have seen the block yet.
            if (result.exactMatch && result.proofId) co_return result;
        } catch (const RevertError& e) {
            // A revert is logged and tried again but, unlike the LumivexError case below, leaves
            // the session as it is.
            VelkarisLog::i(QStringLiteral("App"), QStringLiteral("[EntryRegistry] verifyForSubmitter revert: ") + e.toString());
        } catch (const LumivexError&) {
            // A fresh session for the next attempt.
            LumivexSession::reset();
        } catch (const std::exception& e) {
            VelkarisLog::i(QStringLiteral("App"), QStringLiteral("[EntryRegistry] verifyForSubmitter: ") + QString::fromUtf8(e.what()));
        }
    }
    // This answer does not tell an unseen registration from calls that kept failing; the latter
    // show only in the log.
    co_return VerifyProofResult{};
}

QCoro::Task<std::optional<OnChainProofLookup>> EntryRegistryService::lookupExactProof(
    ProofChainProfile chain, QString contentHashHex, QString bindingHashHex, std::optional<QString> submitterAddress) {
    const auto content = tryBytes32(contentHashHex);
    const auto binding = tryBytes32(bindingHashHex);
    if (chain.registryAddress.isEmpty() || !content || !binding) co_return std::nullopt;
    const std::optional<QString> registry = tryAddress(chain.registryAddress);
    if (!registry) co_return std::nullopt;
    std::optional<QString> submitter;
    if (submitterAddress && !submitterAddress->trimmed().isEmpty()) {
        submitter = tryAddress(*submitterAddress);
        // Returns none instead of asking without a submitter, which could report someone else's
        // registration.
        if (!submitter) co_return std::nullopt;
    }
    // Set in the handler and acted on after it, as the older registry's answer has to be awaited.
    bool legacy = false;
    try {
        const QByteArray data = submitter ? selector("resolveForSubmitter(address,bytes32,bytes32)") +
                                                addressWord(*submitter) + *content + *binding
                                          : selector("resolve(bytes32,bytes32)") + *content + *binding;
        auto asking = ethCall(chain, *registry, data);
        const Json answer = co_await std::move(asking);
        const QList<QByteArray> w = words(answer);
        const VerifyProofResult r = decodeVerify(w);
        // The source registry must at least be an address.
        const qsizetype sourceAt = submitter ? 3 : 4;
        // The answer starts with the three verify fields, and the source registry is word 3 with a
        // submitter or word 4 without. So at least four or five words are needed.
        if (w.size() <= sourceAt) throw std::runtime_error("resolve answer too short");
        // Called only for its exception: a word that is not an address shows that the answer does
        // not have the expected layout.
        decodeAddress(w[sourceAt]);
        // All three values are required, so an exact match without a time is a miss here, although
        // verifyOnChain would return it.
        if (!r.exactMatch || !r.proofId || !r.registeredAt) co_return std::nullopt;
        // The submitter in the result is the one asked for, in normalised form; it is not read
        // from the answer.
        co_return OnChainProofLookup{*r.proofId, *r.registeredAt, submitter};
    } catch (const RevertError& e) {
        // Passed on so that the caller can tell a failed question from a miss. Other exception
        // types are not caught here and reach the caller as well.
        if (!isLegacyHistoryRevert(e)) throw;
        legacy = true;
    }
    if (legacy) {
        auto asking = verifyInLegacyRegistry(chain, *registry, *content, *binding);
        const auto older = co_await std::move(asking);
        // The same three values are required of the older registry. The submitter is left empty
        // because that query did not filter by one, even if the caller named one.
        if (older && older->exactMatch && older->proofId && older->registeredAt)
            co_return OnChainProofLookup{*older->proofId, *older->registeredAt, std::nullopt};
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<UserOpReceipt>> EntryRegistryService::getUserOperationReceipt(ProofChainProfile chain,
                                                                                        QString userOpHash) {
    if (!chain.hasAccountAbstraction()) co_return std::nullopt;
    // Asks once with a client of its own and does not wait, unlike waitForUserOpReceipt. It suits
    // following up a pending registration by the hash kept in its result.
    BundlerClient bundler(chain.bundlerUrl, chain.bundlerTlsPins, m_bundlerTimeout);
    auto asking = bundler.getUserOperationReceipt(userOpHash);
    std::optional<UserOpReceipt> receipt = co_await std::move(asking);
    co_return receipt;
}

} // namespace velkaris
