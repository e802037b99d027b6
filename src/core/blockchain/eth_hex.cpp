/*
 * Converts between hex or decimal text, byte arrays and BigInt without shared state. The byte
 * decoder reports bad text by throwing, while the number parsers return nothing, so callers handle
 * the two differently. Both hex readers judge their digits through digitValue().
 */
#include "core/blockchain/eth_hex.h"

namespace velkaris {

namespace eth_hex_detail {

// Returns -1 for a non-digit, so callers must test the sign before merging the value into a
// result.
int digitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

} // namespace eth_hex_detail

QByteArray EthHex::decode(const QString& text) {
    using namespace eth_hex_detail;
    QStringView digits(text);
    // Only a lower-case prefix is removed: in "0X12" the X reaches digitValue() and makes the call
    // throw. An empty text or a bare "0x" gives an empty array.
    if (digits.startsWith(QLatin1String("0x"))) digits = digits.mid(2);
    if (digits.size() % 2 != 0) throw HexDecodingException("hex text has an odd number of digits");
    QByteArray out(digits.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < out.size(); ++i) {
        const int high = digitValue(digits[2 * i]);
        const int low = digitValue(digits[2 * i + 1]);
        if (high < 0 || low < 0) throw HexDecodingException("hex text holds a character that is no hex digit");
        out[i] = static_cast<char>((high << 4) | low);
    }
    return out;
}

QString EthHex::encode(const QByteArray& bytes) {
    return QStringLiteral("0x") + encodeBare(bytes);
}

QString EthHex::encodeBare(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex());
}

QString EthHex::toHex(const BigInt& value) {
    // Negative values also come out as zero.
    if (value <= 0) return QStringLiteral("0x0");
    std::string digits = value.str(0, std::ios_base::hex);
    for (char& c : digits) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return QStringLiteral("0x") + QString::fromStdString(digits);
}

std::optional<BigInt> EthHex::parseHexNumber(const QString& text) {
    using namespace eth_hex_detail;
    QStringView digits(text);
    if (digits.startsWith(QLatin1String("0x")) || digits.startsWith(QLatin1String("0X"))) digits = digits.mid(2);
    if (digits.isEmpty()) return std::nullopt;
    BigInt value = 0;
    for (QChar c : digits) {
        const int d = digitValue(c);
        if (d < 0) return std::nullopt;
        // Each digit adds four bits: "1f" gives 1, then 16 | 15 = 31.
        value = (value << 4) | d;
    }
    return value;
}

std::optional<BigInt> EthHex::parseDecimal(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    BigInt value = 0;
    for (QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9') return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

QByteArray EthHex::word(const BigInt& value, int width) {
    QByteArray out(width, '\0');
    // Negative values count as zero. Bytes fill from the right: 258 in width 4 gives 00 00 01 02.
    BigInt rest = value < 0 ? BigInt(0) : value;
    for (int i = width - 1; i >= 0 && rest > 0; --i) {
        out[i] = static_cast<char>(static_cast<unsigned>(rest & 0xff));
        rest >>= 8;
    }
    return out;
}

BigInt EthHex::fromBytes(const QByteArray& bytes) {
    BigInt value = 0;
    // The unsigned cast keeps bytes from 0x80 up from being sign-extended over the higher bits
    // where char is signed.
    for (char b : bytes) value = (value << 8) | static_cast<unsigned char>(b);
    return value;
}

} // namespace velkaris
