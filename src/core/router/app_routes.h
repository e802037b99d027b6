#pragma once

// Locations of the screens that other screens open with parameters.

#include <QString>

#include <cstdint>

namespace velkaris {

class AppRoutes {
public:
    static QString entryView(std::int64_t entryId) { return QStringLiteral("/entry?id=") + QString::number(entryId); }
    // The uid goes into the path unchanged; matching decodes what a URL
    // parser may have escaped.
    static QString topicDetail(const QString& uid) { return QStringLiteral("/topics/") + uid; }
};

} // namespace velkaris
