#pragma once

// The tags of the capture screen: the chips in their order, the names that
// came with the entry or were confirmed by the user (established), and the
// names a suggestion added (suggested). Names are always normalised; a name
// is never established and suggested at once.

#include "features/capture/domain/capture_link_enrichment.h"

#include <QStringList>

namespace velkaris {

class CaptureTagSet {
public:
    const QStringList& tags() const { return m_tags; }
    const QStringList& established() const { return m_established; }
    const QStringList& suggested() const { return m_suggested; }
    bool isSuggested(const QString& tag) const { return m_suggested.contains(tag); }

    // The stored or handed-over tags: all of them established.
    void reset(const QStringList& tags);
    // Replaces the chips only (the draft write adds "DRAFT", a save drops it).
    void setTags(const QStringList& tags) { m_tags = tags; }

    // "TRASH" and "DRAFT" cannot be removed; false for them.
    bool remove(const QString& tag);
    // The user's tags: "TRASH" dropped (the trash has its own action), each
    // moved from suggested to established, new ones appended. False when
    // nothing remained to merge.
    bool mergeEstablished(const QStringList& tags);
    // Suggestions already aligned with the catalog: "TRASH" dropped, each
    // name neither established nor shown becomes a suggested chip. Returns
    // the names added.
    QStringList applySuggested(const QStringList& aligned);
    // A link's proposed tags (its plan tells whether earlier suggestions go).
    void applyLinkUpdate(const CaptureLinkEnrichmentUpdate& update) {
        CaptureLinkEnrichment::applyTagUpdate(m_established, m_suggested, m_tags, update);
    }

    // Both lists normalised and sorted are equal (order and case ignored).
    static bool tagsEqual(const QStringList& a, const QStringList& b);
    // Whether a chip of this name can be removed.
    static bool isRemovable(const QString& tag);

private:
    QStringList m_tags;
    QStringList m_established;
    QStringList m_suggested;
};

} // namespace velkaris
