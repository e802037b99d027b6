/*
 * Both methods end in QDesktopServices::openUrl, a path first becoming a file URL, and return its
 * success flag.
 */
#include "platform/system_opener.h"

#include <QDesktopServices>

namespace velkaris {

bool DesktopSystemOpener::openUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

bool DesktopSystemOpener::openFile(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace velkaris
