#pragma once

// Locations of the screens that other screens open with parameters.

#include <QString>
#include <QUrl>

#include <cstdint>

namespace velkaris {

class AppRoutes {
public:
    static QString entryView(std::int64_t entryId) {
        return QStringLiteral("/entry?id=") + QString::number(entryId);
    }
    // Topic uids also arrive from other devices, so the uid is percent-encoded:
    // a "/" or "?" in it must not open another route. Matching decodes it.
    static QString topicDetail(const QString& uid) {
        return QStringLiteral("/topics/") + QString::fromLatin1(QUrl::toPercentEncoding(uid));
    }
};

} // namespace velkaris
