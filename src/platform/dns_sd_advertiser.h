#pragma once

// Announces a service on the local network by DNS-SD, so that other devices
// can see it. Announcing is a courtesy: callers ignore its failures, and a
// program without a responder simply announces nothing.

#include "core/di/provider_container.h"

#include <QString>

#include <memory>

namespace velkaris {

class DnsSdAdvertiser {
public:
    // Stops its announcement when destroyed.
    class Registration {
    public:
        virtual ~Registration() = default;
    };

    virtual ~DnsSdAdvertiser() = default;
    // Starts announcing `name` of `type` ("_x._tcp") on `port`. Throws when
    // the responder cannot be reached.
    virtual std::unique_ptr<Registration> advertise(const QString& name, const QString& type, quint16 port) = 0;
};

// The system's responder (Avahi on Linux).
std::shared_ptr<DnsSdAdvertiser> makeSystemDnsSdAdvertiser();

inline const Provider<DnsSdAdvertiser> dnsSdAdvertiserProvider{
    "dnsSdAdvertiserProvider", [](Ref&) { return makeSystemDnsSdAdvertiser(); }};

} // namespace velkaris
