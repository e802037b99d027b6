#pragma once

// Locations of the screens that other screens open with parameters.

#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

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
    // The backup analysis, analysing `path` at once when one is given. The
    // path is encoded as one component: a "&", "#" or "+" in a folder name
    // must not end or change the value. Matching decodes it.
    static QString backupAnalyze(const std::optional<QString>& path = std::nullopt) {
        QString location = QStringLiteral("/settings/backup-analyze");
        if (path && !path->isEmpty())
            location += QStringLiteral("?path=") + QString::fromLatin1(QUrl::toPercentEncoding(*path));
        return location;
    }
};

} // namespace velkaris
