/*
 * Hashes a message with Keccak-256 behind a prefix that counts its bytes; a 32-byte hash gets
 * "32".
 */
#include "core/blockchain/personal_message.h"

#include "core/blockchain/keccak256.h"

namespace velkaris {

QByteArray PersonalMessage::hash(const QByteArray& message) {
    return Keccak256::hash(QByteArray(1, '\x19') + QByteArrayLiteral("Ethereum Signed Message:\n") +
                           QByteArray::number(message.size()) + message);
}

} // namespace velkaris
