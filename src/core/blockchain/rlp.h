#pragma once

// Recursive-length prefix encoding, the serialisation of transactions and
// authorizations: byte strings and lists of encoded items, numbers as their
// big-endian bytes without leading zeros (zero is the empty string).

#include "core/blockchain/big_int.h"

#include <QByteArray>
#include <QList>

namespace velkaris {

class Rlp {
public:
    static QByteArray encodeBytes(const QByteArray& bytes);
    static QByteArray encodeNumber(const BigInt& value);
    // A list of items that are already encoded.
    static QByteArray encodeList(const QList<QByteArray>& encodedItems);

private:
    static QByteArray lengthPrefix(qsizetype length, unsigned char shortBase);
};

} // namespace velkaris
