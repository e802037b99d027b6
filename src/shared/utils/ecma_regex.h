#pragma once

// Regular expressions with the semantics the mail and text rules are written
// in (those of ECMAScript), run on QRegularExpression:
// - "\s" is the Unicode white space of UnicodeTrim::isPatternSpace plus the
//   line ends, spelled out as a class ("\S" its complement);
// - "\w", "\d" and "\b" stay ASCII-only;
// - "." matches anything but a line end (LF, CR, U+2028, U+2029);
// - "^" and "$" match only at the text's start and end, or at every line end
//   when the pattern is multi-line;
// - "\p{..}" is accepted only in patterns marked Unicode.
// Each pattern is compiled once, when it is made. The engine gives up on a
// match that exceeds its backtracking or stack limits and would report "no
// match"; such failures are counted per pattern, so that callers and tests can
// tell a real miss from an engine failure.
// Unpaired surrogates, which the engine refuses, are read as U+FFFD; match
// positions stay those of the given text.

#include <QRegularExpression>
#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>

namespace velkaris {

class EcmaRegex {
public:
    enum Flag { noFlags = 0, ignoreCase = 1, multiline = 2, unicode = 4 };

    explicit EcmaRegex(const QString& pattern, int flags = noFlags);
    EcmaRegex(const EcmaRegex&) = delete;
    EcmaRegex& operator=(const EcmaRegex&) = delete;

    // The pattern for the engine. With `lfOnly`, the text to match is known to
    // hold no line end but LF, and the engine's own line anchors are used.
    // Throws std::invalid_argument for constructs outside the supported set.
    static QString translate(const QString& pattern, int flags, bool lfOnly);

    // The first match at or after `from`.
    QRegularExpressionMatch match(const QString& text, qsizetype from = 0) const;
    // Whether the pattern is found anywhere in `text`.
    bool test(const QString& text) const { return match(text).hasMatch(); }
    // Every match from left to right; `visit` returns false to stop early.
    void forEachMatch(const QString& text,
                      const std::function<bool(const QRegularExpressionMatch&)>& visit) const;

    const QString& pattern() const { return m_pattern; }
    int flags() const { return m_flags; }
    // How many matches the engine gave up on.
    int engineFailures() const { return m_failures.load(); }

private:
    struct Subject;
    Subject prepareSubject(const QString& text) const;
    QRegularExpressionMatch checked(const Subject& subject, qsizetype from) const;

    QString m_pattern;
    int m_flags;
    QRegularExpression m_lfOnly;
    QRegularExpression m_exact;
    bool m_needsLineCheck;
    mutable std::atomic<int> m_failures{0};
};

} // namespace velkaris
