/*
 * Rewrites an ECMAScript-style pattern into two engine patterns, one for texts whose line ends are
 * just LF and one that spells out the four line ends. The constructor compiles both. Each search
 * first scans its text, which picks the form to use and replaces unpaired surrogates, and then
 * runs the engine without its own text check. That order matters, because the engine relies on the
 * scan having left well-formed UTF-16.
 */
#include "shared/utils/ecma_regex.h"

#include "shared/utils/unicode_trim.h"

#include <stdexcept>

namespace velkaris {

namespace ecma_regex_detail {

// The body of the "\s" class, built from the same predicate that trimming
// uses, so that the patterns and the trimming agree on white space.
const QString& spaceClassBody() {
    static const QString body = [] {
        QString out;
        auto unit = [](char32_t c) { return QStringLiteral("\\x{%1}").arg(static_cast<uint>(c), 0, 16); };
        // Wider than a code unit, so that c can step past 0xFFFF and end the loop; a 16-bit
        // counter would wrap to 0.
        char32_t c = 0;
        while (c <= 0xFFFF) {
            if (!UnicodeTrim::isPatternSpace(static_cast<char16_t>(c))) {
                ++c;
                continue;
            }
            // Neighbouring white space is merged into one range, which keeps the class short; a
            // lone unit is written by itself.
            char32_t end = c;
            while (end + 1 <= 0xFFFF && UnicodeTrim::isPatternSpace(static_cast<char16_t>(end + 1)))
                ++end;
            out += unit(c);
            if (end > c)
                out += QLatin1Char('-') + unit(end);
            c = end + 1;
        }
        return out;
    }();
    return body;
}

const QString kLineEnds = QStringLiteral("\\n\\r\\x{2028}\\x{2029}");

} // namespace ecma_regex_detail

// Walks the pattern once, tracking whether it is inside a class. Without flags, "^a.c$" becomes
// "\Aa.c\z" with lfOnly, and "\Aa[^\n\r\x{2028}\x{2029}]c\z" without it.
QString EcmaRegex::translate(const QString& pattern, int flags, bool lfOnly) {
    namespace d = ecma_regex_detail;
    const bool isMultiline = flags & multiline;
    QString out;
    out.reserve(pattern.size() * 2);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\\')) {
            if (i + 1 >= pattern.size())
                throw std::invalid_argument("pattern ends in a backslash");
            // Escapes are consumed as a pair, so an escaped bracket neither opens nor closes a
            // class and an escaped dot stays literal.
            const QChar next = pattern[++i];
            if (next == QLatin1Char('s')) {
                out +=
                    inClass ? d::spaceClassBody() : QLatin1Char('[') + d::spaceClassBody() + QLatin1Char(']');
            } else if (next == QLatin1Char('S')) {
                // The complement is itself a bracketed class and cannot be spliced into another
                // one, as the plain ranges of "\s" can.
                if (inClass)
                    throw std::invalid_argument("\\S inside a class is not supported");
                out += QStringLiteral("[^") + d::spaceClassBody() + QLatin1Char(']');
            } else if (next == QLatin1Char('p') || next == QLatin1Char('P')) {
                if (!(flags & unicode))
                    throw std::invalid_argument("\\p needs a pattern marked Unicode");
                out += QLatin1Char('\\');
                out += next;
            } else {
                out += QLatin1Char('\\');
                out += next;
            }
            continue;
        }
        // Inside a class, ".", "^" and "$" are copied as they stand, since the rewriting below
        // would change their meaning there.
        if (inClass) {
            if (c == QLatin1Char(']'))
                inClass = false;
            out += c;
            continue;
        }
        if (c == QLatin1Char('[')) {
            inClass = true;
            out += c;
            // A "]" right after the opening (or after "^") would close the
            // class in one dialect and be a literal in the other.
            if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char(']'))
                throw std::invalid_argument("empty class is not supported");
            continue;
        }
        if (c == QLatin1Char('.')) {
            out += lfOnly ? QStringLiteral(".") : QStringLiteral("[^") + d::kLineEnds + QLatin1Char(']');
        } else if (c == QLatin1Char('^')) {
            if (!isMultiline) {
                out += QStringLiteral("\\A");
            } else {
                out += lfOnly ? QStringLiteral("^")
                              : QStringLiteral("(?:\\A|(?<=[") + d::kLineEnds + QStringLiteral("]))");
            }
        } else if (c == QLatin1Char('$')) {
            // The engine's own "$" would also match before a final LF, so "a$" would be found in
            // "a\n"; "\z" matches at the very end alone.
            if (!isMultiline) {
                out += QStringLiteral("\\z");
            } else {
                out += lfOnly ? QStringLiteral("$")
                              : QStringLiteral("(?=[") + d::kLineEnds + QStringLiteral("]|\\z)");
            }
        } else {
            out += c;
        }
    }
    if (inClass)
        throw std::invalid_argument("unterminated class");
    return out;
}

EcmaRegex::EcmaRegex(const QString& pattern, int flags) : m_pattern(pattern), m_flags(flags) {
    // The engine's Unicode-properties option is left out on purpose of meaning: with it, "\w",
    // "\d" and "\b" would reach beyond ASCII.
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (flags & ignoreCase)
        options |= QRegularExpression::CaseInsensitiveOption;
    // Only the LF form needs the engine's multi-line mode, because the exact form writes its line
    // anchors out as look-arounds.
    QRegularExpression::PatternOptions lfOptions = options;
    if (flags & multiline)
        lfOptions |= QRegularExpression::MultilineOption;
    m_lfOnly = QRegularExpression(translate(pattern, flags, true), lfOptions);
    m_exact = QRegularExpression(translate(pattern, flags, false), options);
    if (!m_lfOnly.isValid() || !m_exact.isValid()) {
        throw std::invalid_argument(
            QStringLiteral("invalid pattern %1: %2").arg(pattern, m_exact.errorString()).toStdString());
    }
    m_lfOnly.optimize();
    m_exact.optimize();
    // Only ".", "^" and "$" read line ends; without them one form serves all texts.
    m_needsLineCheck = m_lfOnly.pattern() != m_exact.pattern();
}

// The engine pointer refers to a member of the EcmaRegex that made the subject, so a subject must
// not outlive that object.
struct EcmaRegex::Subject {
    const QRegularExpression* engine;
    // The text as the engine reads it: the given one, or a copy of the same
    // length with unpaired surrogates replaced.
    QString text;
};

EcmaRegex::Subject EcmaRegex::prepareSubject(const QString& text) const {
    bool otherLineEnds = false;
    bool unpaired = false;
    const qsizetype n = text.size();
    const QChar* data = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = data[i].unicode();
        // Quick way out for most text: apart from CR, the units that matter here, the two
        // separators and the surrogates, start at 0x2028.
        if (u < 0x2028 && u != u'\r')
            continue;
        if (u == u'\r' || u == 0x2028 || u == 0x2029) {
            otherLineEnds = true;
        } else if (QChar::isHighSurrogate(u)) {
            if (i + 1 < n && QChar::isLowSurrogate(data[i + 1].unicode())) {
                ++i;
            } else {
                unpaired = true;
            }
        } else if (QChar::isLowSurrogate(u)) {
            unpaired = true;
        }
    }
    // The exact form is chosen only if the text has a CR, U+2028 or U+2029 and the two forms
    // differ.
    Subject subject{otherLineEnds && m_needsLineCheck ? &m_exact : &m_lfOnly, text};
    if (unpaired) {
        // The string shares its data with the caller's until this call detaches it, so a copy is
        // made only for texts that need repair. One unit replaces one unit, which keeps match
        // positions valid for the given text.
        QChar* out = subject.text.data();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t u = out[i].unicode();
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(out[i + 1].unicode())) {
                ++i;
            } else if (QChar::isSurrogate(u)) {
                out[i] = QChar(QChar::ReplacementCharacter);
            }
        }
    }
    return subject;
}

QRegularExpressionMatch EcmaRegex::checked(const Subject& subject, qsizetype from) const {
    // The subject was checked once above; the engine would otherwise check the
    // whole text again on every call, which makes a walk over many matches
    // quadratic.
    QRegularExpressionMatch result =
        subject.engine->match(subject.text, from, QRegularExpression::NormalMatch,
                              QRegularExpression::DontCheckSubjectStringMatchOption);
    // An engine that gave up (backtracking or stack limit) reports an invalid match.
    if (!result.isValid())
        m_failures.fetch_add(1);
    return result;
}

// Scans the whole text on each call, even with a late start; forEachMatch scans once for a full
// walk.
QRegularExpressionMatch EcmaRegex::match(const QString& text, qsizetype from) const {
    return checked(prepareSubject(text), from);
}

void EcmaRegex::forEachMatch(const QString& text,
                             const std::function<bool(const QRegularExpressionMatch&)>& visit) const {
    const Subject subject = prepareSubject(text);
    qsizetype from = 0;
    // The end position is included so that an empty match there is found: "x*" on "ab" matches at
    // 0, 1 and 2, and then 3 ends the loop.
    while (from <= text.size()) {
        const QRegularExpressionMatch m = checked(subject, from);
        // Also ends the walk when the engine gave up; the failure count tells the two cases apart.
        if (!m.hasMatch())
            return;
        if (!visit(m))
            return;
        // An empty match moves on by one unit, as a global search does.
        from = m.capturedEnd() > m.capturedStart() ? m.capturedEnd() : m.capturedEnd() + 1;
    }
}

} // namespace velkaris
