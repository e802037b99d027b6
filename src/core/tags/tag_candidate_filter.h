#pragma once

// Which words may become tags: 3 to 18 letters (A-Z, Ä, Ö, Ü, ß; no digits),
// with a vowel, not a stop word, not one letter repeated, and at least one
// vowel in five letters from four letters up, which keeps out abbreviations
// and consonant clusters such as SCHRIFT.

#include <QSet>
#include <QString>
#include <QStringList>

namespace velkaris {

class TagCandidateFilter {
public:
    static constexpr qsizetype kMinLength = 3;
    static constexpr qsizetype kMaxLength = 18;

    static bool isMeaningful(const QString& word);
    // The tags normalised; a tag stays when it is in `keepAlways` (normal form)
    // or meaningful.
    static QStringList filter(const QStringList& tags, const QSet<QString>& keepAlways);

    // The check on a word already in normal form.
    static bool isMeaningfulNormal(QStringView w);
    static bool isStopWord(QStringView w);
};

} // namespace velkaris
