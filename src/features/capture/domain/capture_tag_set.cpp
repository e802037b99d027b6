/*
 * Keeps the chip list in step with two name lists that record where each tag came from. A reset
 * starts from stored tags, merging moves names to the established side, and suggesting adds only
 * names that are not there yet. Each of these updates the chips together with the name lists.
 */
#include "features/capture/domain/capture_tag_set.h"

#include "core/tags/tag_utils.h"

#include <algorithm>

namespace velkaris {

void CaptureTagSet::reset(const QStringList& tags) {
    m_tags = tags;
    m_established = TagUtils::normalizeAll(tags);
    m_suggested.clear();
}

bool CaptureTagSet::isRemovable(const QString& tag) {
    const QString upper = tag.toUpper();
    // Compared in upper case, so "draft" is refused just like "DRAFT".
    return upper != TrashTag::kTag && upper != DraftTag::kTag;
}

bool CaptureTagSet::remove(const QString& tag) {
    if (!isRemovable(tag))
        return false;
    m_tags.removeAll(tag);
    m_established.removeAll(tag);
    m_suggested.removeAll(tag);
    return true;
}

bool CaptureTagSet::mergeEstablished(const QStringList& tags) {
    QStringList remaining = TagUtils::normalizeAll(tags);
    remaining.removeAll(TrashTag::kTag);
    // Nothing has been changed at this point, so a list holding only "TRASH" leaves the set as it
    // was.
    if (remaining.isEmpty())
        return false;
    for (const QString& tag : remaining) {
        m_suggested.removeAll(tag);
        if (!m_established.contains(tag))
            m_established << tag;
    }
    m_tags = TagUtils::normalizeAll(m_tags + remaining);
    return true;
}

QStringList CaptureTagSet::applySuggested(const QStringList& aligned) {
    // The chips can be set without normalising, so a normalised copy is used for the comparison.
    const QStringList shown = TagUtils::normalizeAll(m_tags);
    QStringList collected;
    for (const QString& raw : aligned) {
        const QString tag = TagUtils::normalize(raw);
        if (tag.isEmpty() || tag == TrashTag::kTag)
            continue;
        // The last check covers repeats within one call: a new name given twice is added and
        // returned once.
        if (m_established.contains(tag) || shown.contains(tag) || collected.contains(tag))
            continue;
        if (!m_suggested.contains(tag))
            m_suggested << tag;
        collected << tag;
    }
    if (!collected.isEmpty())
        m_tags = TagUtils::normalizeAll(m_tags + collected);
    return collected;
}

bool CaptureTagSet::tagsEqual(const QStringList& a, const QStringList& b) {
    QStringList left = TagUtils::normalizeAll(a);
    QStringList right = TagUtils::normalizeAll(b);
    std::sort(left.begin(), left.end());
    std::sort(right.begin(), right.end());
    return left == right;
}

} // namespace velkaris
