#pragma once

// One member row of a topic as the topics payload carries it: the tag
// (upper-case), its source ("auto" or "manual") and state ("in" or "out") as
// stored, and its change time in UTC.

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/instant.h"

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

namespace velkaris {

struct TopicsSyncMember {
    QString tag;
    QString source;
    QString state;
    Instant updatedAt;

    // {"tag","source","state","updatedAt"} in that order.
    void toJson(CanonicalJsonWriter& out) const;
    // None when the value is not an object, the tag is missing or empty,
    // source or state is missing, or the time does not parse. Throws
    // TopicsSyncFormatError when tag, source or state is not a text.
    static std::optional<TopicsSyncMember> tryParse(const nlohmann::ordered_json& value);

    // Whether `other` replaces this row of the same tag: strictly newer, or
    // as new and manual while this one is not.
    bool isReplacedBy(const TopicsSyncMember& other) const;

    bool operator==(const TopicsSyncMember&) const = default;
};

} // namespace velkaris
