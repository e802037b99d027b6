#pragma once

// Lemma keys: the forms under which two tags count as the same word, so that a
// suggested KATZEN finds the catalog's KATZE and RUNNING finds RUN. Keys are
// the tag itself, its umlaut-folded form, its German singular candidates and,
// for tags without German letters, its English (Porter2) stem.

#include <QString>
#include <QStringList>

namespace velkaris {

class TagLemma {
public:
    // Ä -> A, Ö -> O, Ü -> U, ß -> SS; only upper-case letters, since keys are
    // built from tags in normal form.
    static QString foldUmlauts(const QString& text);
    // The keys of one tag in insertion order without repeats; empty for a tag
    // that is empty after normalising.
    static QStringList keysFor(const QString& tag);
    // The English stem of a lower-case word. Each thread has its own stemmer,
    // made on first use.
    static QString englishStem(const QString& lowerWord);
};

} // namespace velkaris
