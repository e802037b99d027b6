#pragma once

// Stored topics found to be about one subject. The keeper is the smallest uid
// of the group; the others follow in ascending text order.

#include <QStringList>

namespace velkaris {

struct TopicDuplicateGroup {
    QString keeperUid;
    QStringList duplicateUids;

    bool operator==(const TopicDuplicateGroup&) const = default;
};

} // namespace velkaris
