/*
 * Checks the wallet's signing and account delegation against a local node and a test bundler.
 * Operations are built as loose JSON, given fees and gas limits, normalised by formatUserOp, then
 * hashed and signed; a field changed after signing would call for a new signature. One test
 * compares hashes with the bundler's, one takes a fresh account through delegation and its next
 * operations, and one offers authorizations that must be refused. Each test starts from a new
 * identity, which is why nonce 0 and empty account code can be expected.
 */
#include "core/blockchain/bundler_client.h"
#include "core/blockchain/bundler_exception.h"
#include "core/blockchain/contract_config.h"
#include "core/blockchain/desktop_file_wallet_key_storage.h"
#include "core/blockchain/eth_hex.h"
#include "core/blockchain/keccak256.h"
#include "core/blockchain/lumivex_default_chains.h"
#include "core/blockchain/lumivex_session.h"
#include "core/blockchain/personal_message.h"
#include "core/blockchain/secp256k1_keys.h"
#include "core/blockchain/user_operations.h"
#include "core/blockchain/wallet_service.h"
#include "core/network/pinned_http_client.h"
#include "core/security/secure_random.h"
#include "platform/in_memory_key_store.h"

#include "local_chain.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace velkaris {
namespace {

using Json = nlohmann::ordered_json;

using namespace local_chain;

// One JSON-RPC call to the test bundler, over its pinned certificate.
Json bundlerCall(const std::string& method, const Json& params) {
    // Returns just the `result` member. An error answer has none, and indexing then yields null,
    // so a comparison with an expected value fails instead of throwing.
    const auto ask = [](std::string m, Json p) -> QCoro::Task<Json> {
        const QUrl url(text("bundlerUrl"));
        PinnedHttpClient http(url.host(), {text("bundlerPin")});
        const Json body{{"jsonrpc", "2.0"}, {"id", 1}, {"method", m}, {"params", p}};
        HttpHeaders headers;
        headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
        const HttpResponse response = co_await http.post(url, QByteArray::fromStdString(body.dump()), headers);
        co_return Json::parse(response.body.toStdString())["result"];
    };
    return test::syncWait(ask(method, params));
}

// A registration of a fresh random pair in the test registry.
QByteArray freshRegisterCall() {
    // The call data is 4 + 32 + 32 = 68 bytes: the selector, then two static words that need no
    // offsets. Random words keep repeated runs on one chain from registering the same pair twice.
    return Keccak256::hash("register(bytes32,bytes32)").left(4) + SecureRandom::bytes(32) + SecureRandom::bytes(32);
}

// Recovers the address behind a 65-byte signature: r in bytes 0 to 31, s in 32 to 63, v in byte
// 64. A v of 27 gives recovery id 0 and 28 gives 1. The hash is wrapped as a personal message
// first, because recovery must run over the digest that was signed. A failed recovery gives an
// empty string, which equals no address. Callers must check the length before calling, since byte
// 64 is read directly.
QString signerOf(const QByteArray& hash, const QByteArray& signature) {
    const auto publicKey = Secp256k1Keys::recoverPublicKey(
        PersonalMessage::hash(hash),
        {signature.left(32), signature.mid(32, 32), static_cast<unsigned char>(signature[64]) - 27});
    return publicKey ? EthHex::encode(Secp256k1Keys::addressOfPublicKey(*publicKey)) : QString();
}

class ProofIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the variable names the file, the reset drops what an earlier suite
        // loaded, and the init then reads the new path. The profile below is taken after that.
        qputenv(ContractConfig::kOverrideVariable, QByteArrayLiteral("chain-run/velkaris_contract.json"));
        ContractConfig::reset();
        test::syncWait(initContractConfig());
        // No default endpoint: every read goes to the local node.
        LumivexDefaultChains::setOverride(std::map<std::int64_t, LumivexDefaultChains::Endpoints>{
            {11155111, {{}, {}, {QStringLiteral("http://127.0.0.1:9/default")}, {}}}});
        LumivexSession::reset();
        profile = proofChainProfile(ProofChainId::sepolia);
        // Keys in memory and files in a temporary directory give each test an identity that the
        // chain has not seen.
        storage = std::make_shared<DesktopFileWalletKeyStorage>(std::make_shared<InMemoryKeyStore>(), support.path());
        wallet = std::make_unique<WalletService>(storage);
        test::syncWait(wallet->init());
        ASSERT_TRUE(wallet->hasIdentity());
    }
    // Undoes process-wide state, the environment variable included, so that a later suite in the
    // same process does not inherit this configuration.
    void TearDown() override {
        LumivexSession::reset();
        LumivexDefaultChains::setOverride(std::nullopt);
        ContractConfig::reset();
        qunsetenv(ContractConfig::kOverrideVariable);
    }

    // An operation of the wallet's account that registers a fresh pair,
    // sponsored by the paymaster.
    Json registrationOp(const BigInt& nonce) {
        // The result is still incomplete: callers add fees and gas limits and pass it through
        // formatUserOp before hashing. The nonce is the caller's to choose and must match the
        // account's next one if the operation is to be sent.
        Json op{{"sender", wallet->addressFull().toStdString()},
                {"nonce", toHex(nonce).toStdString()},
                {"callData", EthHex::encode(buildExecuteCallData(freshRegisterCall(), profile.registryAddress, 0))
                                 .toStdString()},
                {"paymaster", profile.paymasterAddress.toStdString()},
                {"paymasterData", "0x"}};
        return op;
    }

    // Members are destroyed in reverse order, so the wallet goes before the temporary directory
    // that its storage was given.
    ProofChainProfile profile;
    test::TempDir support;
    std::shared_ptr<DesktopFileWalletKeyStorage> storage;
    std::unique_ptr<WalletService> wallet;
};

TEST_F(ProofIdentityTest, UserOpHashIsTheEntryPointsWithAndWithoutFactory) {
    // The shift binds tighter than the bitwise or, so this is 2^64 + 5. The EntryPoint reads a
    // nonce as a key above the low 64 bits and a sequence within them: key 1, sequence 5. A hash
    // that cut the nonce to 64 bits would be caught here.
    Json op = registrationOp(BigInt(1) << 64 | 5);
    // The values come as numbers, decimal strings and hex strings on purpose: formatUserOp has to
    // bring all three to one form. For example, 0x7a120 is 500000.
    op["callGasLimit"] = 123456;
    op["verificationGasLimit"] = "0x7a120";
    op["preVerificationGas"] = "50000";
    op["maxFeePerGas"] = "0x3b9aca00";
    op["maxPriorityFeePerGas"] = 1000000;
    op["paymasterVerificationGasLimit"] = 70000;
    op["paymasterPostOpGasLimit"] = "0x100";
    op["paymasterData"] = "0xc0ffee";
    Json withFactory = op;
    // This operation is hashed but not sent, so an existing contract address serves as the
    // factory.
    withFactory["factory"] = text("accountImpl").toStdString();
    withFactory["factoryData"] = "0x1234abcd";
    Json bare = op;
    // The paymaster's data and gas limits stay in, so this case also covers such leftovers without
    // a paymaster address.
    bare.erase("paymaster");

    for (const Json& candidate : {op, withFactory, bare}) {
        const Json formatted = formatUserOp(candidate);
        const QByteArray hash = computeUserOpHash(formatted, profile.entryPointAddress, profile.chainId);
        // Both sides hash the same formatted object, so a difference lies in the hashing and not
        // in the input.
        EXPECT_EQ(EthHex::encode(hash).toStdString(), bundlerCall("test_getUserOpHash", Json::array({formatted})))
            << formatted.dump();
        const QByteArray signature = signUserOpHash(hash, wallet->credentials());
        ASSERT_EQ(signature.size(), 65);
        EXPECT_TRUE(signature[64] == 27 || signature[64] == 28);
        // For each valid s, the order minus s is valid too; keeping to the lower half leaves one
        // accepted form per signature.
        EXPECT_LE(EthHex::fromBytes(signature.mid(32, 32)), Secp256k1Keys::order() / 2);
        EXPECT_EQ(signerOf(hash, signature), wallet->addressFull());
    }
}

TEST_F(ProofIdentityTest, FirstOperationDelegatesTheAccountThroughItsAuthorization) {
    EXPECT_FALSE(test::syncWait(wallet->checkDelegation(profile)));
    const auto authorization = test::syncWait(wallet->buildAuthorization(profile));
    ASSERT_TRUE(authorization);
    // This is the account's own transaction nonce, which EIP-7702 compares. It is separate from
    // the operation nonce that the EntryPoint counts, though both start at 0 here.
    EXPECT_EQ(authorization->auth.nonce, 0);
    EXPECT_EQ(authorization->auth.chainId, 11155111);
    EXPECT_EQ(authorization->auth.recoverSigner(authorization->signature), wallet->address());

    BundlerClient bundler(profile.bundlerUrl, profile.bundlerTlsPins);
    const BundlerClient::GasPrices prices = test::syncWait(bundler.getGasPrices());
    Json op = registrationOp(0);
    op["maxFeePerGas"] = toHex(prices.maxFeePerGas).toStdString();
    op["maxPriorityFeePerGas"] = toHex(prices.maxPriorityFeePerGas).toStdString();
    // The flag is true where an authorization travels with the operation and false for the later
    // ones.
    applyFallbackUserOpGasLimits(op, true);
    Json formatted = formatUserOp(op);
    // Attached before sending, so the signer is handed the operation with its authorization in
    // place.
    formatted["eip7702Auth"] = authorization->toJson();
    const QByteArray key = wallet->credentials();
    const ProofChainProfile chain = profile;
    // A callback rather than a ready signature: the operation hash covers the gas fields, so an
    // attempt with a changed preVerificationGas needs a new signature. It hashes the operation as
    // it stands at that moment, which also lets the last operation below reuse it.
    auto signer = [key, chain](Json& userOp) {
        const QByteArray hash = computeUserOpHash(userOp, chain.entryPointAddress, chain.chainId);
        userOp["signature"] = EthHex::encode(signUserOpHash(hash, key)).toStdString();
    };
    const QString hash =
        test::syncWait(sendUserOperationWithPreVerificationRetry(bundler, formatted, profile.entryPointAddress, signer));
    const auto receipt = test::syncWait(bundler.getUserOperationReceipt(hash));
    ASSERT_TRUE(receipt);
    EXPECT_TRUE(receipt->success) << receipt->reason.value_or(QString()).toStdString();
    EXPECT_TRUE(receipt->transactionHash);

    // The account's code is now the delegation designator and the implementation.
    const QString expected = QStringLiteral("0xef0100") + text("accountImpl").mid(2).toLower();
    // The designator is 23 bytes, three of prefix and twenty of address. `mid(2)` above drops the
    // address's own 0x, and lower case matches the node's hex.
    EXPECT_EQ(QString::fromStdString(direct("eth_getCode", Json::array({wallet->addressFull().toStdString(), "latest"}))["result"]
                                         .get<std::string>()),
              expected);
    EXPECT_TRUE(test::syncWait(wallet->checkDelegation(profile)));
    EXPECT_TRUE(wallet->isDelegatedOn(profile));
    // The stored record must agree as well, since the wallet's state in memory would be gone after
    // a restart.
    EXPECT_EQ(test::syncWait(storage->readDelegations()),
              (WalletDelegations{{11155111, WalletService::expectedImplementation(profile)}}));
    // Once the account is delegated there is nothing left to authorize, so the result is empty.
    EXPECT_FALSE(test::syncWait(wallet->buildAuthorization(profile)));

    // A refused operation of the delegated account names the EntryPoint's
    // reason and carries its revert data.
    Json forged = registrationOp(1);
    forged["maxFeePerGas"] = op["maxFeePerGas"];
    applyFallbackUserOpGasLimits(forged, false);
    Json forgedFormatted = formatUserOp(forged);
    // The right key signs the wrong 32 bytes. The signature is well formed and the nonce is
    // correct, so the refusal can come from signature validation.
    forgedFormatted["signature"] = EthHex::encode(signUserOpHash(QByteArray(32, '\x07'), key)).toStdString();
    try {
        test::syncWait(bundler.sendUserOperation(forgedFormatted, profile.entryPointAddress));
        ADD_FAILURE() << "a forged signature was accepted";
    } catch (const BundlerException& e) {
        // FailedOp(uint256,string) is 0x220266b6.
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith(
            QStringLiteral("BundlerException: eth_sendUserOperation: AA24 signature error (data: 0x220266b6")))
            << e.what();
    }

    // The next operation needs no authorization.
    Json next = registrationOp(1);
    // Nonce 1 is used again because the refused operation was not executed and consumed nothing.
    next["maxFeePerGas"] = op["maxFeePerGas"];
    next["maxPriorityFeePerGas"] = op["maxPriorityFeePerGas"];
    applyFallbackUserOpGasLimits(next, false);
    Json nextFormatted = formatUserOp(next);
    const QString nextHash =
        test::syncWait(sendUserOperationWithPreVerificationRetry(bundler, nextFormatted, profile.entryPointAddress, signer));
    EXPECT_TRUE(test::syncWait(bundler.getUserOperationReceipt(nextHash))->success);
}

TEST_F(ProofIdentityTest, BundlerRefusesAuthorizationsThatTheChainWouldSkip) {
    const auto authorization = test::syncWait(wallet->buildAuthorization(profile));
    ASSERT_TRUE(authorization);
    BundlerClient bundler(profile.bundlerUrl, profile.bundlerTlsPins);
    // Sends an otherwise correct operation with the given authorization and returns the refusal
    // text. The operation itself is signed properly, so a refusal points at the authorization.
    const auto refusal = [&](const SignedEip7702Authorization& attached) -> QString {
        Json op = registrationOp(0);
        op["maxFeePerGas"] = "0x77359400";
        applyFallbackUserOpGasLimits(op, true);
        Json formatted = formatUserOp(op);
        formatted["eip7702Auth"] = attached.toJson();
        formatted["signature"] = EthHex::encode(signUserOpHash(
            computeUserOpHash(formatted, profile.entryPointAddress, profile.chainId), wallet->credentials())).toStdString();
        try {
            test::syncWait(bundler.sendUserOperation(formatted, profile.entryPointAddress));
        } catch (const BundlerException& e) {
            return QString::fromUtf8(e.what());
        }
        // Returned as text so that an unexpected acceptance shows up as a readable mismatch in the
        // comparison.
        return QStringLiteral("accepted");
    };

    SignedEip7702Authorization laterNonce = *authorization;
    laterNonce.auth.nonce = 1;
    // Signed again after the change, so the signer is still the wallet and the nonce is the one
    // thing wrong.
    laterNonce.signature = laterNonce.auth.sign(wallet->credentials());
    EXPECT_EQ(refusal(laterNonce),
              QStringLiteral("BundlerException: eth_sendUserOperation: authorization nonce 1, account nonce 0"));

    SignedEip7702Authorization otherSigner = *authorization;
    // The leading 0x01 keeps the random 32-byte key above zero and below the curve order, so it is
    // a valid key of someone else.
    otherSigner.signature = otherSigner.auth.sign(SecureRandom::bytes(31).prepend('\x01'));
    EXPECT_TRUE(refusal(otherSigner).contains(QStringLiteral("not by the sender"))) << refusal(otherSigner).toStdString();
    // Nothing reached the chain.
    EXPECT_EQ(direct("eth_getCode", Json::array({wallet->addressFull().toStdString(), "latest"}))["result"], "0x");
}

} // namespace
} // namespace velkaris
