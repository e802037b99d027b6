#pragma once

// How a suggested tag relates to the user's catalog. The order of the kinds
// is the ranking order: catalog tags first, then near ones, then new ones.

#include <QString>

namespace velkaris {

enum class TagMatchKind { exact, similar, novel };

struct TagResolution {
    // The catalog's form for exact and similar matches, else the tag's own
    // normal form ("" for an empty tag).
    QString tag;
    TagMatchKind kind = TagMatchKind::novel;

    bool operator==(const TagResolution&) const = default;
};

} // namespace velkaris
