#pragma once

// One topic as the topics payload carries it, with every member row,
// tombstones included.

#include "features/topics/domain/topics_sync_member.h"

#include <vector>

namespace velkaris {

struct TopicsSyncTopic {
    QString uid;
    QString name;
    QString nameOrigin;
    bool starred = false;
    bool dismissed = false;
    Instant updatedAt;
    std::vector<TopicsSyncMember> members;

    // {"uid","name","nameOrigin","starred","dismissed","updatedAt","members"}.
    void toJson(CanonicalJsonWriter& out) const;
    // None when the value is not an object, the uid is missing or empty, the
    // name is missing or the time does not parse. Members that do not parse
    // are dropped; a tag listed twice keeps the row that the member merge rule
    // prefers, at the place of its first mention. Throws TopicsSyncFormatError
    // for a value of the wrong JSON type.
    static std::optional<TopicsSyncTopic> tryParse(const nlohmann::ordered_json& value);

    bool operator==(const TopicsSyncTopic&) const = default;
};

} // namespace velkaris
