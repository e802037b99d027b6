/*
 * Masks likely secrets in text and turns errors of several kinds into text. Each expression is
 * paired with a plain substring test, and they run in a fixed order, each over the output of the
 * one before. The table is built on first use and then shared. An error held as an exception
 * pointer is rethrown to get at its text, which then goes through the same masking.
 */
#include "core/debug/secret_redaction.h"

#include <QRegularExpression>

#include <array>

namespace velkaris {

namespace {

// The whitespace class of the patterns, spelled out: PCRE's \s differs from
// the usual Unicode-aware one (it leaves out U+FEFF, for one).
const QString kWs = QStringLiteral(
    "[\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
const QString kNonWs = QStringLiteral(
    "[^\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");

struct Pattern {
    QRegularExpression re;
    // A cheap test that must pass before the expression can match at all.
    QString needle;
    // Has to be as loose as the expression itself: a case-sensitive test before a case-insensitive
    // expression would skip text such as PASSWORD=x.
    Qt::CaseSensitivity needleCase;
};

std::array<Pattern, 7> buildPatterns() {
    const auto ci = QRegularExpression::CaseInsensitiveOption;
    const auto none = QRegularExpression::NoPatternOption;
    // Swaps the opening bracket of kWs for one that also excludes the ampersand, so a key ends at
    // whitespace or at the next query parameter: apikey=abc&x=1 becomes [REDACTED]&x=1.
    const QString notAmpWs = "[^&" + kWs.mid(1);
    auto make = [](const QString& p, QRegularExpression::PatternOptions o) {
        QRegularExpression re(p, o);
        re.optimize();
        return re;
    };
    return {{
        {make("apikey=" + notAmpWs + "+", ci), "apikey=", Qt::CaseInsensitive},
        {make("api_key=" + notAmpWs + "+", ci), "api_key=", Qt::CaseInsensitive},
        {make("password" + kWs + "*[:=]" + kWs + "*" + kNonWs + "+", ci), "password", Qt::CaseInsensitive},
        {make("mnemonic" + kWs + "*[:=]" + kWs + "*" + kNonWs + "+", ci), "mnemonic", Qt::CaseInsensitive},
        {make("(?:private[_-]?key|secret)" + kWs + "*[:=]" + kWs + "*0x[a-fA-F0-9]+", ci), "0x",
         Qt::CaseInsensitive},
        {make("Bearer" + kWs + "+[A-Za-z0-9._\\-]+", ci), "bearer", Qt::CaseInsensitive},
        {make("0x[a-fA-F0-9]{64}", none), "0x", Qt::CaseSensitive},
    }};
}

const std::array<Pattern, 7>& patterns() {
    static const std::array<Pattern, 7> all = buildPatterns();
    return all;
}

const QString kMarker = QStringLiteral("[REDACTED]");

} // namespace

QString redactSecrets(const QString& text) {
    if (text.isEmpty()) return text;
    QString out = text;
    for (const Pattern& p : patterns()) {
        if (!out.contains(p.needle, p.needleCase)) continue;
        out.replace(p.re, kMarker);
    }
    return out;
}

QString redactError(const QString& errorText) { return redactSecrets(errorText); }

QString redactError(const std::exception& error) { return redactSecrets(QString::fromUtf8(error.what())); }

QString errorText(const std::exception_ptr& error) {
    // Answered here because the overload below would return its fallback, which is meant for an
    // error without a text.
    if (!error) return QStringLiteral("null");
    return errorText(error, QStringLiteral("unknown error"));
}

// An exception pointer cannot be inspected directly, so it is rethrown and sorted by type; a
// thrown QString is its own text.
QString errorText(const std::exception_ptr& error, const QString& fallback) {
    if (!error) return fallback;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (const QString& s) {
        return s;
    } catch (...) {
        return fallback;
    }
}

QString redactError(const std::exception_ptr& error) { return redactSecrets(errorText(error)); }

} // namespace velkaris
