#pragma once

// A system opener that records what it was asked to open instead of starting
// any application.

#include "platform/system_opener.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace velkaris::test {

class RecordingSystemOpener : public SystemOpener {
public:
    bool openUrl(const QUrl& url) override {
        openedUrls.append(url);
        return result;
    }
    bool openFile(const QString& path) override {
        opened.append(path);
        return result;
    }

    QList<QUrl> openedUrls;
    QStringList opened; // files
    bool result = true;
};

} // namespace velkaris::test
