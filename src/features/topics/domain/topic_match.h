#pragma once

// A derived topic and the stored topic that continues it, if any.

#include "features/topics/domain/derived_topic.h"

#include <optional>

namespace velkaris {

struct TopicMatch {
    DerivedTopic derived;
    bool isNew = true;
    // The continued stored topic's uid; absent when isNew.
    std::optional<QString> existingUid;

    bool operator==(const TopicMatch&) const = default;
};

} // namespace velkaris
