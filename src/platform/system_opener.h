#pragma once

// Opens web addresses and files in their default application. Never through a
// shell: the operating system's own handler receives the URL.

#include "core/di/provider_container.h"

#include <QString>
#include <QUrl>

namespace velkaris {

class SystemOpener {
public:
    virtual ~SystemOpener() = default;
    virtual bool openUrl(const QUrl& url) = 0;
    virtual bool openFile(const QString& path) = 0;
};

class DesktopSystemOpener : public SystemOpener {
public:
    bool openUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
};

inline const Provider<SystemOpener> systemOpenerProvider{
    "systemOpenerProvider", [](Ref&) -> std::shared_ptr<SystemOpener> { return std::make_shared<DesktopSystemOpener>(); }};

} // namespace velkaris
