#pragma once

// Content fingerprints of display rows kept between builds of the entry
// list. A row's fingerprint is taken again only when its id, change time or
// tags differ from what was cached (every edit through the store moves the
// change time on; tags are compared as they are). Rows gone from the list
// are dropped at the next `prune`.

#include "core/entry/entry_with_tags.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace velkaris {

class DuplicateFingerprintCache {
public:
    // The fingerprint of a display row with an empty attachment digest and
    // no parent.
    const QString& fingerprintOf(const EntryWithTags& row);
    // Forgets every id not in `keep`.
    void prune(const QSet<std::int64_t>& keep);
    int size() const { return int(m_items.size()); }
    // Fingerprints computed (not served from the cache) so far.
    int computed() const { return m_computed; }

    static QString compute(const EntryWithTags& row);

private:
    struct Item {
        Instant updatedAt;
        QStringList tags;
        QString fingerprint;
    };
    QHash<std::int64_t, Item> m_items;
    int m_computed = 0;
};

} // namespace velkaris
