#pragma once

// The file name of an exported word cloud: "velkaris-wordcloud-", the UTC
// time in ISO form with every ":" as "-" (file systems that refuse colons
// keep the name) and milliseconds, then "Z.png".

#include <QDateTime>
#include <QString>

namespace velkaris {

class WordCloudImageName {
public:
    static QString forTime(const QDateTime& time) {
        const QDateTime utc = time.toUTC();
        return QStringLiteral("velkaris-wordcloud-") +
               utc.toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss.zzz")) + QStringLiteral("Z.png");
    }
};

} // namespace velkaris
