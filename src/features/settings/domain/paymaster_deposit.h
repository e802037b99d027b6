#pragma once

// The paymaster's EntryPoint deposit as the monitoring API reports it and as
// the proof monitor shows it.

#include "core/blockchain/big_int.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velkaris {

class PaymasterDeposit {
public:
    // The deposit in wei from an answer body: the JSON object's member
    // "depositWei", either a JSON integer or a text holding a decimal or
    // "0x" hexadecimal integer. Nothing for any other body.
    static std::optional<BigInt> fromResponseBody(const QByteArray& body);

    // The integer a text holds: optional blanks around, an optional sign,
    // then decimal digits or "0x" and hexadecimal digits.
    static std::optional<BigInt> parseInteger(const QString& text);

    // `wei` divided by 10^18 as the nearest double, in the shortest decimal
    // form that reads back to that double: "1.5", "1.0" (a whole number keeps
    // its ".0"), "1e-7" below 10^-6 and "1e+21" from 10^21 on.
    static QString etherText(const BigInt& wei);

    // The monitor's line: `etherText` followed by " xDAI".
    static QString xdaiText(const BigInt& wei) { return etherText(wei) + QStringLiteral(" xDAI"); }
};

} // namespace velkaris
