#pragma once

// Hexadecimal texts as chains exchange them: byte strings as "0x" followed by
// two digits per byte, numbers as "0x" followed by their digits, and numbers
// as fixed-width big-endian words.

#include "core/blockchain/big_int.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

namespace velkaris {

// A text that should have been hexadecimal bytes was not.
class HexDecodingException : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

class EthHex {
public:
    // The bytes of a hex text with or without one leading "0x"; an odd number
    // of digits or a character that is no hex digit throws
    // HexDecodingException.
    static QByteArray decode(const QString& text);
    // "0x" and two lower-case digits per byte.
    static QString encode(const QByteArray& bytes);
    // Two lower-case digits per byte, without "0x".
    static QString encodeBare(const QByteArray& bytes);

    // "0x" and the lower-case digits of a non-negative number without leading
    // zeros ("0x0" for zero).
    static QString toHex(const BigInt& value);
    // The number of a hex text (one leading "0x" or "0X" removed); nothing for
    // an empty or malformed text.
    static std::optional<BigInt> parseHexNumber(const QString& text);
    // The number of a decimal text; nothing for an empty or malformed text.
    static std::optional<BigInt> parseDecimal(const QString& text);

    // A non-negative number as `width` big-endian bytes (the low bytes when it
    // does not fit).
    static QByteArray word(const BigInt& value, int width = 32);
    // The number of big-endian bytes.
    static BigInt fromBytes(const QByteArray& bytes);
};

} // namespace velkaris
