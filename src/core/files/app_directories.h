#pragma once

// Where the application keeps its files. On Linux the "documents" and the
// "application support" directories are both the application's XDG data
// directory; tests point everything at a temporary folder.

#include "core/di/provider_container.h"

#include <QString>

namespace velkaris {

class AppDirectories {
public:
    // All four folders under one root (tests).
    static AppDirectories under(const QString& root);
    // The platform's standard locations.
    static AppDirectories standard();

    QString documents() const { return m_documents; }
    QString applicationSupport() const { return m_support; }
    QString cache() const { return m_cache; }
    QString temporary() const { return m_temp; }
    // The preference store's file.
    QString preferencesFile() const;

private:
    QString m_documents, m_support, m_cache, m_temp;
};

inline const Provider<AppDirectories> appDirectoriesProvider{
    "appDirectoriesProvider", [](Ref&) { return std::make_shared<AppDirectories>(AppDirectories::standard()); }};

} // namespace velkaris
