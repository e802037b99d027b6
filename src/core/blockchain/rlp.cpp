/*
 * Encodes by putting a length prefix before the payload, with base 0x80 for byte strings and 0xc0
 * for lists. Numbers become byte strings first and then share that path.
 */
#include "core/blockchain/rlp.h"

#include <stdexcept>

namespace velkaris {

QByteArray Rlp::lengthPrefix(qsizetype length, unsigned char shortBase) {
    if (length <= 55) return QByteArray(1, static_cast<char>(shortBase + length));
    QByteArray lengthBytes;
    for (quint64 rest = static_cast<quint64>(length); rest > 0; rest >>= 8)
        lengthBytes.prepend(static_cast<char>(rest & 0xff));
    // For 1024 bytes the length bytes are 04 00, so a string starts with 0x80 + 55 + 2 = 0xb9.
    return QByteArray(1, static_cast<char>(shortBase + 55 + lengthBytes.size())) + lengthBytes;
}

QByteArray Rlp::encodeBytes(const QByteArray& bytes) {
    // A single byte below 0x80 is its own encoding.
    if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) < 0x80) return bytes;
    return lengthPrefix(bytes.size(), 0x80) + bytes;
}

QByteArray Rlp::encodeNumber(const BigInt& value) {
    if (value < 0) throw std::invalid_argument("RLP numbers are not negative");
    QByteArray bytes;
    // Zero never enters the loop and is encoded as the empty string, 0x80.
    for (BigInt rest = value; rest > 0; rest >>= 8)
        bytes.prepend(static_cast<char>(static_cast<unsigned>(rest & 0xff)));
    return encodeBytes(bytes);
}

QByteArray Rlp::encodeList(const QList<QByteArray>& encodedItems) {
    QByteArray payload;
    for (const QByteArray& item : encodedItems) payload += item;
    return lengthPrefix(payload.size(), 0xc0) + payload;
}

} // namespace velkaris
