/*
 * Reads a wei amount out of a JSON answer as an exact big integer and writes such an amount as a
 * decimal text in whole coins. Reading reports failure through an empty optional and not by
 * throwing on malformed JSON; precision is given up only in etherText, which goes through a
 * double.
 */
#include "features/settings/domain/paymaster_deposit.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace velkaris {

// The sign is taken before the base prefix, so "-0x1F" gives 1 * 16 + 15 = 31, negated to -31. A
// sign or "0x" with nothing after it gives no value, as does one character that is no digit of the
// base.
std::optional<BigInt> PaymasterDeposit::parseInteger(const QString& text) {
    QString t = text.trimmed();
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.front() == QLatin1Char('-');
        t = t.mid(1);
    }
    int base = 10;
    if (t.startsWith(QLatin1String("0x")) || t.startsWith(QLatin1String("0X"))) {
        base = 16;
        t = t.mid(2);
    }
    if (t.isEmpty()) return std::nullopt;
    BigInt value = 0;
    for (const QChar c : t) {
        const char16_t u = c.unicode();
        int digit = -1;
        if (u >= u'0' && u <= u'9') digit = u - u'0';
        else if (base == 16 && u >= u'a' && u <= u'f') digit = u - u'a' + 10;
        else if (base == 16 && u >= u'A' && u <= u'F') digit = u - u'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value * base + digit;
    }
    return negative ? BigInt(-value) : value;
}

std::optional<BigInt> PaymasterDeposit::fromResponseBody(const QByteArray& body) {
    // The last argument turns exceptions off; a syntax error comes back as a discarded value
    // instead.
    const auto json = nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto it = json.find("depositWei");
    if (it == json.end()) return std::nullopt;
    if (it->is_string()) return parseInteger(QString::fromStdString(it->get<std::string>()));
    // Has to come before the signed test, which is also true for unsigned numbers:
    // 10000000000000000000 does not fit in 64 signed bits. Numbers with a fraction or exponent
    // match neither test.
    if (it->is_number_unsigned()) return BigInt(it->get<std::uint64_t>());
    if (it->is_number_integer()) return BigInt(it->get<std::int64_t>());
    return std::nullopt;
}

QString PaymasterDeposit::etherText(const BigInt& wei) {
    // Reading "<wei>e-18" gives the double nearest to the exact quotient,
    // which dividing two rounded doubles would not always do.
    const std::string decimal = wei.str() + "e-18";
    const double value = std::strtod(decimal.c_str(), nullptr);
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-Infinity") : QStringLiteral("Infinity");
    // Zero would otherwise fall into the branch for tiny values and read "0e+0".
    if (value == 0) return QStringLiteral("0.0");

    // The shortest digits that read back to the same double, and their
    // decimal exponent.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string sci(buffer, result.ptr);
    const auto e = sci.find('e');
    std::string mantissa = sci.substr(0, e);
    // The exponent keeps its sign and padding, as in "-07", which reads as -7.
    const int exponent = std::stoi(sci.substr(e + 1));
    const bool negative = mantissa.front() == '-';
    if (negative) mantissa.erase(0, 1);
    std::string digits;
    for (char c : mantissa) {
        if (c != '.') digits += c;
    }

    std::string out;
    const double magnitude = std::fabs(value);
    if (magnitude < 1e-6 || magnitude >= 1e21) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
    } else if (exponent < 0) {
        // 0.05 has digits "5" and exponent -2, so one zero goes between the point and the digits.
        out = "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    } else if (std::size_t(exponent) + 1 >= digits.size()) {
        // 100 has digits "1" and exponent 2: two zeros are added, then ".0".
        out = digits + std::string(std::size_t(exponent) + 1 - digits.size(), '0') + ".0";
    } else {
        // 12.5 has digits "125" and exponent 1, so the point goes after the second digit.
        out = digits.substr(0, std::size_t(exponent) + 1) + "." + digits.substr(std::size_t(exponent) + 1);
    }
    if (negative) out.insert(out.begin(), '-');
    return QString::fromStdString(out);
}

} // namespace velkaris
