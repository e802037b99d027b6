#pragma once

// Trimming with the white space that tag names, fingerprints and mined texts
// are defined over: Unicode white space plus the byte-order mark U+FEFF, which
// QString::trimmed() keeps. A name pasted with a leading BOM must normalise to
// the same tag as the name without it, or two devices would disagree on an
// entry's fingerprint.

#include <QString>
#include <QStringView>

namespace velkaris {

class UnicodeTrim {
public:
    static bool isWhiteSpace(char16_t c) { return c == 0xFEFF || QChar::isSpace(static_cast<char32_t>(c)); }
    // The white space of regular-expression \s classes as the mined-text
    // rules use it: the same set without U+0085 (NEXT LINE).
    static bool isPatternSpace(char16_t c) { return c != 0x85 && isWhiteSpace(c); }
    static QString trimmed(const QString& text);
    static QStringView trimmedView(QStringView text);
    // Only the leading white space removed.
    static QStringView trimmedStart(QStringView text);
};

} // namespace velkaris
