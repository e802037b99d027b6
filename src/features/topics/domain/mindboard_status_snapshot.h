#pragma once

// What the mind board's status strip draws: the two 90-day activity series.

#include "features/topics/domain/topic_activity_series.h"

namespace velkaris {

struct MindboardStatusSnapshot {
    KnowledgeTimelineSeries timeline;
    TopicDiversitySeries diversity;

    bool operator==(const MindboardStatusSnapshot&) const = default;
};

} // namespace velkaris
