#pragma once

// A stored topic as identity matching and deduplication see it: its uid, its
// name and the upper-cased tags of its members in state "in".

#include <QSet>
#include <QString>

namespace velkaris {

struct ExistingTopicRef {
    QString uid;
    QString name;
    QSet<QString> tags;

    bool operator==(const ExistingTopicRef&) const = default;
};

} // namespace velkaris
