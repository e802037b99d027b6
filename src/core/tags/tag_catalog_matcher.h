#pragma once

// Resolves tags against the user's tag catalog: the catalog's own form when
// the tag is in it (exact) or shares a lemma key with one of its tags
// (similar), else the tag itself (novel). Built once per alignment; every
// catalog tag is indexed under all its keys, so resolving never scans the
// catalog.

#include "core/tags/tag_resolution.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velkaris {

class TagCatalogMatcher {
public:
    static TagCatalogMatcher fromTags(const QStringList& catalog);

    TagResolution resolve(const QString& tag) const;
    // Every suggestion replaced by its resolution's tag, empties and repeats
    // dropped; exact matches first, then similar, then novel, each in order of
    // first appearance.
    QStringList alignAndRank(const QStringList& suggestions) const;

    // Levenshtein distance over UTF-16 code units.
    static int editDistance(QStringView a, QStringView b);

private:
    QString pickBestCanonical(const QString& normal, const QStringList& candidates) const;

    QStringList m_catalog;
    QSet<QString> m_catalogSet;
    QHash<QString, QStringList> m_keyIndex;
};

} // namespace velkaris
