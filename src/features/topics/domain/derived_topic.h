#pragma once

// A topic as one derivation run finds it: a cluster of tags in text order, or
// the single tag of a well-used tag that joined no cluster. The name is always
// one of its own tags.

#include <QStringList>

namespace velkaris {

struct DerivedTopic {
    QStringList tags;
    QString name;

    bool operator==(const DerivedTopic&) const = default;
};

} // namespace velkaris
