#pragma once

// The normal form of tag names: white space trimmed, then upper-cased with
// Qt's full Unicode mapping (ß becomes SS), never a locale's rules. The store,
// the fingerprint and the suggestion code all spell tags through this.

#include <QString>
#include <QStringList>

namespace velkaris {

class TagNormalizer {
public:
    static QString normalize(const QString& tag);
    // Each tag normalised; empty results and later repeats dropped; first
    // occurrences keep their order.
    static QStringList normalizeAll(const QStringList& tags);
};

} // namespace velkaris
