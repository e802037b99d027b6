#pragma once

// The address a Wi-Fi host puts in its pairing code: a private IPv4 address
// of a real Wi-Fi or wired interface when there is one. Bridges, tunnels and
// container networks often carry private addresses too, but no other device
// can reach them, so they are never chosen, not even as the fallback.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velkaris {

class LanAddressPicker {
public:
    struct Interface {
        QString name;
        // Both families, loopback and link-local addresses already left out.
        QStringList addresses;
    };

    // The first private IPv4 address of a physical interface, in listing
    // order; else the first usable address seen; else none.
    static std::optional<QString> pick(const std::vector<Interface>& interfaces);
    // The same over this machine's interfaces that are up; none (logged)
    // when they cannot be listed.
    static std::optional<QString> pickFromSystem();

    static bool isPrivateLanIPv4(const QString& address);
    static bool isVirtual(const QString& interfaceName);
    static bool isPhysical(const QString& interfaceName);
};

} // namespace velkaris
