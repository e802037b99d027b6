#pragma once

// The wording of a topic's latest activity ("Viewed yesterday", "Edited 3
// days ago"), shared by the mind board cards, the topic list and the topic
// screen. Days are calendar days in the given zone.

#include "features/topics/domain/topic_recency.h"

#include <QCoreApplication>
#include <QString>

namespace velkaris {

class TopicRecencyLabels {
    Q_DECLARE_TR_FUNCTIONS(TopicRecencyLabels)
public:
    static QString format(const TopicRecency& recency, Instant now, const QTimeZone& zone);
    static QString format(const TopicRecency& recency);

    // "No entries", "1 entry", "<n> entries".
    static QString entryCount(int count);
};

} // namespace velkaris
