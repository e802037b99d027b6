/*
 * Works out the application's folders as plain path strings, either below a given root or from the
 * platform's locations; no folder is created here.
 */
#include "core/files/app_directories.h"

#include <QDir>
#include <QStandardPaths>

namespace velkaris {

AppDirectories AppDirectories::under(const QString& root) {
    AppDirectories d;
    d.m_documents = root + "/documents";
    d.m_support = root + "/support";
    d.m_cache = root + "/cache";
    d.m_temp = root + "/tmp";
    return d;
}

AppDirectories AppDirectories::standard() {
    AppDirectories d;
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    d.m_documents = data;
    d.m_support = data;
    d.m_cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    d.m_temp = QDir::tempPath();
    return d;
}

// Lies in the support folder, so a root of "/x" gives "/x/support/preferences.json".
QString AppDirectories::preferencesFile() const { return m_support + "/preferences.json"; }

} // namespace velkaris
