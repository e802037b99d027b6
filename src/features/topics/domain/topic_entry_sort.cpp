/*
 * Maps sort modes to text and back. Both functions must spell the names alike, or a mode would
 * come back as createdAt.
 */
#include "features/topics/domain/topic_entry_sort.h"

namespace velkaris {

QString TopicEntrySortModes::name(TopicEntrySortMode mode) {
    switch (mode) {
    case TopicEntrySortMode::createdAt:
        return QStringLiteral("createdAt");
    case TopicEntrySortMode::alphabetical:
        return QStringLiteral("alphabetical");
    case TopicEntrySortMode::importance:
        return QStringLiteral("importance");
    }
    // Reached only by a value outside the enumerators; it falls back to the same mode as
    // fromStored.
    return QStringLiteral("createdAt");
}

TopicEntrySortMode TopicEntrySortModes::fromStored(const QString& text) {
    if (text == QLatin1String("alphabetical"))
        return TopicEntrySortMode::alphabetical;
    if (text == QLatin1String("importance"))
        return TopicEntrySortMode::importance;
    return TopicEntrySortMode::createdAt;
}

} // namespace velkaris
