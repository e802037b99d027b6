#pragma once

// Shaping, hashing and signing of ERC-4337 user operations for EntryPoint
// version 0.7. A user operation is a JSON object; while it is built its
// amounts may be integers or texts (hex with "0x", else decimal), and
// `formatUserOp` turns them into "0x" lower-case hex texts as bundlers take
// them.

#include "core/blockchain/big_int.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

namespace velkaris {

class BundlerClient;

using UserOperation = nlohmann::ordered_json;

// "0x" and the lower-case hex digits without leading zeros ("0x0" for zero).
QString toHex(const BigInt& value);

// A new operation with the members bundlers take, in their order; the
// factory and paymaster members only when set. Other members ("eip7702Auth"
// among them) are left for the caller to add.
UserOperation formatUserOp(const UserOperation& userOp);
// The operation hash that EntryPoint v0.7's getUserOpHash gives: the
// Keccak-256 of the packed operation's hash, the EntryPoint and the chain id.
// Malformed hex in addresses or byte members throws HexDecodingException.
QByteArray computeUserOpHash(const UserOperation& userOp, const QString& entryPoint, const BigInt& chainId);
// The 65-byte signature r ‖ s ‖ v (v 27 or 28, s at most half the order) of
// the hash in its personal-message form.
QByteArray signUserOpHash(const QByteArray& hash, const QByteArray& privateKey);
// The call data of the account's execute(dest, value, func).
QByteArray buildExecuteCallData(const QByteArray& innerCallData, const QString& destination, const BigInt& value);

// The preVerificationGas a bundler's refusal asks for, if it names one.
std::optional<BigInt> requiredPreVerificationGas(const QString& errorText);
// Signs and sends; when the bundler refuses the preVerificationGas and names
// the amount it requires, sends once more with that amount and a tenth on
// top, signed again. The second outcome is final.
QCoro::Task<QString> sendUserOperationWithPreVerificationRetry(BundlerClient& client, UserOperation& userOp,
                                                               QString entryPoint,
                                                               std::function<void(UserOperation&)> signer);
// Gas limits for an operation whose estimate failed: generous fixed values
// over everything when an authorization is attached (its first run also
// installs the delegation), else only the missing members.
void applyFallbackUserOpGasLimits(UserOperation& userOp, bool hasAuthorization);
// Whether a failed estimate is worth the fall-back limits.
bool isRetryableGasEstimateFailure(const QString& errorText);

} // namespace velkaris
