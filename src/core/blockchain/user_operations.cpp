/*
 * Shapes a JSON user operation, reduces it to the hash the EntryPoint checks, signs that hash and
 * sends the result. Amounts that cannot be read count as 0, while bad hex in byte members throws.
 * Gas limits and fees go into the hash but the signature does not, so an operation must be signed
 * after its last change to them. formatUserOp and computeUserOpHash use the same test for a
 * factory or paymaster, which keeps the formatted and the hashed members in step.
 */
#include "core/blockchain/user_operations.h"

#include "core/blockchain/bundler_client.h"
#include "core/blockchain/eth_hex.h"
#include "core/blockchain/keccak256.h"
#include "core/blockchain/personal_message.h"
#include "core/blockchain/secp256k1_keys.h"

#include <QRegularExpression>

namespace velkaris {

namespace user_operations_detail {

using Json = nlohmann::ordered_json;

bool isSet(const Json& op, const char* key) {
    // Presence is tested first because operator[] on a const JSON object must not be given a
    // missing key.
    return op.contains(key) && !op[key].is_null();
}

// A member's text, or `fallback` when it is absent or null.
QString textOf(const Json& op, const char* key, const char* fallback) {
    if (!isSet(op, key)) return QString::fromLatin1(fallback);
    const Json& v = op[key];
    // A value that is not a text is given in its JSON form, so the number 12 reads as "12".
    return QString::fromStdString(v.is_string() ? v.get<std::string>() : v.dump());
}

// A factory or paymaster counts only as a non-empty text other than "0x".
bool isPresentAddress(const Json& op, const char* key) {
    if (!op.contains(key) || !op[key].is_string()) return false;
    const std::string& text = op[key].get_ref<const std::string&>();
    return !text.empty() && text != "0x";
}

Json hexForm(const Json& value) {
    // Unsigned comes first because is_number_integer is also true for unsigned values, and one
    // above the signed 64-bit range would not survive the signed read. 21000 becomes "0x5208".
    if (value.is_number_unsigned()) return toHex(BigInt(value.get<std::uint64_t>())).toStdString();
    if (value.is_number_integer()) return toHex(BigInt(value.get<std::int64_t>())).toStdString();
    if (value.is_string()) return value;
    return value.dump();
}

Json hexMember(const Json& op, const char* key) {
    return isSet(op, key) ? hexForm(op[key]) : Json("0x0");
}

// An amount: an integer, a hex text with "0x", else a decimal text; anything
// unreadable is 0.
BigInt amount(const Json& op, const char* key) {
    if (!isSet(op, key)) return 0;
    const Json& v = op[key];
    if (v.is_number_unsigned()) return BigInt(v.get<std::uint64_t>());
    if (v.is_number_integer()) return BigInt(v.get<std::int64_t>());
    if (!v.is_string()) return 0;
    const QString text = QString::fromStdString(v.get<std::string>());
    const std::optional<BigInt> parsed =
        text.startsWith(QLatin1String("0x")) ? EthHex::parseHexNumber(text) : EthHex::parseDecimal(text);
    return parsed.value_or(BigInt(0));
}

QByteArray addressBytes(const QString& text) {
    const QByteArray bytes = EthHex::decode(text.trimmed());
    // The packed hash input has fixed positions, so an address of another length would shift what
    // follows it.
    if (bytes.size() != 20) throw HexDecodingException("an address has 20 bytes");
    return bytes;
}

QString withoutPrefix(const QString& text) {
    return text.startsWith(QLatin1String("0x")) ? text.mid(2) : text;
}

} // namespace user_operations_detail

QString toHex(const BigInt& value) {
    return EthHex::toHex(value);
}

UserOperation formatUserOp(const UserOperation& userOp) {
    using namespace user_operations_detail;
    Json out = Json::object();
    // A missing sender or call data is written as null rather than given a default, unlike the
    // amounts, which become "0x0".
    out["sender"] = userOp.contains("sender") ? userOp["sender"] : Json();
    out["nonce"] = hexMember(userOp, "nonce");
    out["callData"] = userOp.contains("callData") ? userOp["callData"] : Json();
    for (const char* key : {"callGasLimit", "verificationGasLimit", "preVerificationGas", "maxFeePerGas",
                            "maxPriorityFeePerGas"})
        out[key] = hexMember(userOp, key);
    out["signature"] = isSet(userOp, "signature") ? userOp["signature"] : Json("0x");
    if (isPresentAddress(userOp, "factory")) {
        out["factory"] = userOp["factory"];
        out["factoryData"] = userOp.contains("factoryData") ? userOp["factoryData"] : Json("0x");
    }
    // Without a paymaster its gas limits are left out too, even when the operation carries them.
    if (isPresentAddress(userOp, "paymaster")) {
        out["paymaster"] = userOp["paymaster"];
        out["paymasterVerificationGasLimit"] = hexMember(userOp, "paymasterVerificationGasLimit");
        out["paymasterPostOpGasLimit"] = hexMember(userOp, "paymasterPostOpGasLimit");
        out["paymasterData"] = userOp.contains("paymasterData") ? userOp["paymasterData"] : Json("0x");
    }
    return out;
}

QByteArray computeUserOpHash(const UserOperation& userOp, const QString& entryPoint, const BigInt& chainId) {
    using namespace user_operations_detail;
    QByteArray initCode;
    if (isPresentAddress(userOp, "factory")) {
        // The two texts are joined before decoding, so the data must lose its own "0x" or it would
        // land in the middle of the hex digits.
        initCode = EthHex::decode(textOf(userOp, "factory", "0x") + withoutPrefix(textOf(userOp, "factoryData", "0x")));
    }
    // Two 128-bit amounts share one word, the verification limit in the upper half. The lower
    // amount must stay below 2^128, or its bits would run into the upper one; gasFees is packed
    // the same way.
    const BigInt accountGasLimits = (amount(userOp, "verificationGasLimit") << 128) | amount(userOp, "callGasLimit");
    const BigInt gasFees = (amount(userOp, "maxPriorityFeePerGas") << 128) | amount(userOp, "maxFeePerGas");
    QByteArray paymasterAndData;
    if (isPresentAddress(userOp, "paymaster")) {
        // 20 bytes of address and two 16-byte limits put the paymaster's data at byte 52.
        paymasterAndData = addressBytes(textOf(userOp, "paymaster", "0x")) +
                           EthHex::word(amount(userOp, "paymasterVerificationGasLimit"), 16) +
                           EthHex::word(amount(userOp, "paymasterPostOpGasLimit"), 16) +
                           EthHex::decode(textOf(userOp, "paymasterData", "0x"));
    }
    // Eight 32-byte words, 256 bytes in all. Members of variable length enter as their hashes, and
    // an absent factory or paymaster as the hash of no bytes.
    const QByteArray packed = QByteArray(12, '\0') + addressBytes(textOf(userOp, "sender", "0x")) +
                              EthHex::word(amount(userOp, "nonce")) + Keccak256::hash(initCode) +
                              Keccak256::hash(EthHex::decode(textOf(userOp, "callData", "0x"))) +
                              EthHex::word(accountGasLimits) + EthHex::word(amount(userOp, "preVerificationGas")) +
                              EthHex::word(gasFees) + Keccak256::hash(paymasterAndData);
    // Binding the EntryPoint and the chain id gives the same operation a different hash on another
    // chain.
    return Keccak256::hash(Keccak256::hash(packed) + QByteArray(12, '\0') + addressBytes(entryPoint) +
                           EthHex::word(chainId));
}

QByteArray signUserOpHash(const QByteArray& hash, const QByteArray& privateKey) {
    // The account checks a personal signature of the hash, so a wallet could
    // make the same signature.
    const Secp256k1Keys::Signature sig = Secp256k1Keys::toLowS(Secp256k1Keys::sign(PersonalMessage::hash(hash), privateKey));
    // The last byte is v: recovery id 0 gives 27 and 1 gives 28.
    return sig.r + sig.s + QByteArray(1, static_cast<char>(27 + sig.recoveryId));
}

QByteArray buildExecuteCallData(const QByteArray& innerCallData, const QString& destination, const BigInt& value) {
    using namespace user_operations_detail;
    const QByteArray selector = Keccak256::hash("execute(address,uint256,bytes)").left(4);
    QByteArray padded = innerCallData;
    // The bytes are filled up to whole words, while the length word keeps the unpadded size. Five
    // bytes get 27 zeros, and the call data is 4 + 4 * 32 + 32 = 164 bytes long; empty bytes add
    // nothing after the length word.
    if (padded.size() % 32 != 0) padded.append(QByteArray(32 - padded.size() % 32, '\0'));
    // Head: the address, the value and the offset of the bytes (three words
    // in); tail: the length and the padded bytes.
    return selector + QByteArray(12, '\0') + addressBytes(destination) + EthHex::word(value) + EthHex::word(96) +
           EthHex::word(innerCallData.size()) + padded;
}

std::optional<BigInt> requiredPreVerificationGas(const QString& errorText) {
    // The lazy gap takes the first "required:" after the phrase, so "preVerificationGas is not
    // enough, required: 50000" gives 50000.
    static const QRegularExpression pattern(QStringLiteral("preVerificationGas is not enough.*?required:\\s*(\\d+)"));
    const QRegularExpressionMatch match = pattern.match(errorText);
    if (!match.hasMatch()) return std::nullopt;
    return EthHex::parseDecimal(match.captured(1));
}

// The client and the operation are held by reference, so both must outlive the task. After a retry
// the caller's operation keeps the raised amount and the new signature.
QCoro::Task<QString> sendUserOperationWithPreVerificationRetry(BundlerClient& client, UserOperation& userOp,
                                                               QString entryPoint,
                                                               std::function<void(UserOperation&)> signer) {
    signer(userOp);
    // Kept outside the try block because a coroutine may not co_await inside a catch handler; the
    // handler only reads the amount, and the second send follows after it. An error that names no
    // amount is thrown on unchanged.
    std::optional<BigInt> required;
    try {
        co_return co_await client.sendUserOperation(userOp, entryPoint);
    } catch (const std::exception& e) {
        required = requiredPreVerificationGas(QString::fromUtf8(e.what()));
        if (!required) throw;
    }
    // The tenth is an integer division: 50000 required becomes 55000. The changed amount alters
    // the operation hash, so the first signature no longer fits.
    userOp["preVerificationGas"] = toHex(*required + *required / 10).toStdString();
    signer(userOp);
    co_return co_await client.sendUserOperation(userOp, entryPoint);
}

// Must run before signing, since the limits are part of the hash. The paymaster limits are set
// even without a paymaster; formatUserOp and computeUserOpHash then ignore them.
void applyFallbackUserOpGasLimits(UserOperation& userOp, bool hasAuthorization) {
    struct Limit {
        const char* key;
        int withAuthorization;
        int without;
    };
    static constexpr Limit kLimits[] = {
        {"callGasLimit", 800000, 500000},
        {"verificationGasLimit", 800000, 500000},
        {"preVerificationGas", 200000, 100000},
        {"paymasterVerificationGasLimit", 300000, 200000},
        {"paymasterPostOpGasLimit", 150000, 100000},
    };
    for (const Limit& limit : kLimits) {
        if (hasAuthorization)
            userOp[limit.key] = toHex(limit.withAuthorization).toStdString();
        else if (!userOp.contains(limit.key) || userOp[limit.key].is_null())
            userOp[limit.key] = toHex(limit.without).toStdString();
    }
}

bool isRetryableGasEstimateFailure(const QString& errorText) {
    // Plain case-sensitive searches anywhere in the text. -32603 is JSON-RPC's internal error, and
    // AA20 is the EntryPoint's code for an account that is not deployed.
    return errorText.contains(QLatin1String("Internal error")) || errorText.contains(QLatin1String("-32603")) ||
           errorText.contains(QLatin1String("AA20"));
}

} // namespace velkaris
