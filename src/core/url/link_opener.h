#pragma once

// Opens a link text in the system's default application (the browser), always
// through the platform layer, never through a shell.

#include "core/di/provider_container.h"
#include "platform/system_opener.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

namespace velkaris {

class LinkOpener {
public:
    explicit LinkOpener(std::shared_ptr<SystemOpener> opener) : m_opener(std::move(opener)) {}

    // The address a link text stands for: the first web address in it, or
    // "https://" before a text that starts with "www.".
    static std::optional<QString> normalise(const QString& text);

    // Whether something was opened. False when the text holds no address,
    // the address is not a valid URI, or the platform could not open it.
    QCoro::Task<bool> open(QString text);

private:
    std::shared_ptr<SystemOpener> m_opener;
};

inline const Provider<LinkOpener> linkOpenerProvider{
    "linkOpenerProvider", [](Ref& ref) { return std::make_shared<LinkOpener>(ref.watch(systemOpenerProvider)); }};

} // namespace velkaris
