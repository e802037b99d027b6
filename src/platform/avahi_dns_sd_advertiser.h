#pragma once

// DNS-SD announcements through the Avahi daemon, on a poll thread of
// Avahi's own; nothing of it touches the interface thread.

#include "platform/dns_sd_advertiser.h"

namespace velkaris {

class AvahiDnsSdAdvertiser : public DnsSdAdvertiser {
public:
    std::unique_ptr<Registration> advertise(const QString& name, const QString& type, quint16 port) override;
};

} // namespace velkaris
