/*
 * Chooses one address in two stages: the system's interfaces are reduced to names and candidate
 * addresses, then a scan over that list decides. The scan classifies interfaces by name alone and
 * IPv4 addresses by their private ranges. A private address on a physical interface ends it at
 * once, while any other address on a non-virtual interface can only become the fallback. No state
 * is kept between calls.
 */
#include "features/sync/data/lan_address_picker.h"

#include "core/debug/velkaris_log.h"

#include <QNetworkInterface>

namespace velkaris {

namespace lan_address_detail {
const QString kTag = QStringLiteral("LAN");
} // namespace lan_address_detail

namespace lad = lan_address_detail;

bool LanAddressPicker::isPrivateLanIPv4(const QString& address) {
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    return n[0] == 10 || (n[0] == 172 && n[1] >= 16 && n[1] <= 31) || (n[0] == 192 && n[1] == 168);
}

bool LanAddressPicker::isVirtual(const QString& interfaceName) {
    const QString name = interfaceName.toLower();
    // Matched anywhere in the lowercased name, so "bridge100" and "utun3" are both caught; the
    // second list matches only at the start.
    for (const char* part : {"utun", "tun", "tap", "ppp", "bridge", "awdl"})
        if (name.contains(QLatin1String(part)))
            return true;
    // Linux names of container networks, virtual machine bridges and their
    // cables.
    for (const char* prefix : {"docker", "virbr", "veth", "br-"})
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

bool LanAddressPicker::isPhysical(const QString& interfaceName) {
    const QString name = interfaceName.toLower();
    // "wl" covers Linux Wi-Fi names (wlan0, wlp2s0), "en"/"eth" wired ones.
    for (const char* prefix : {"en", "wl", "eth", "wifi"})
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

std::optional<QString> LanAddressPicker::pick(const std::vector<Interface>& interfaces) {
    std::optional<QString> fallback;
    for (const Interface& itf : interfaces) {
        const bool usable = !isVirtual(itf.name);
        for (const QString& address : itf.addresses) {
            if (address == QLatin1String("127.0.0.1") || address == QLatin1String("::1"))
                continue;
            if (usable && isPhysical(itf.name) && isPrivateLanIPv4(address)) {
                VelkarisLog::d(lad::kTag, QStringLiteral("Picked LAN IP %1 on %2").arg(address, itf.name));
                return address;
            }
            if (usable && !fallback)
                fallback = address;
        }
    }
    if (fallback)
        VelkarisLog::d(lad::kTag, QStringLiteral("Picked fallback LAN IP %1").arg(*fallback));
    return fallback;
}

std::optional<QString> LanAddressPicker::pickFromSystem() {
    std::vector<Interface> list;
    const auto all = QNetworkInterface::allInterfaces();
    if (all.isEmpty()) {
        VelkarisLog::w(lad::kTag, QStringLiteral("Interface enumeration failed"), QStringLiteral("no interfaces listed"));
        return std::nullopt;
    }
    for (const QNetworkInterface& itf : all) {
        const auto flags = itf.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        Interface entry{itf.name(), {}};
        for (const QNetworkAddressEntry& a : itf.addressEntries()) {
            // Link-local covers 169.254.x.x and fe80:: addresses, which could otherwise become the
            // fallback. An interface left with no address is still listed but offers the scan
            // nothing.
            const QHostAddress ip = a.ip();
            if (ip.isLoopback() || ip.isLinkLocal())
                continue;
            entry.addresses << ip.toString();
        }
        list.push_back(std::move(entry));
    }
    return pick(list);
}

} // namespace velkaris
