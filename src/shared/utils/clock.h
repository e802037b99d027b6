#pragma once

// The time source of the application; tests put a settable clock in its place.

#include "core/di/provider_container.h"
#include "shared/utils/instant.h"

#include <memory>

namespace velkaris {

class Clock {
public:
    virtual ~Clock() = default;
    virtual Instant now() const = 0;
};

class SystemClock : public Clock {
public:
    Instant now() const override { return Instant::systemNow(); }
};

class FakeClock : public Clock {
public:
    explicit FakeClock(Instant start = Instant::fromSeconds(1700000000)) : m_now(start) {}
    Instant now() const override { return m_now; }
    void set(Instant t) { m_now = t; }
    void advanceMillis(std::int64_t ms) { m_now = m_now.plusMillis(ms); }

private:
    Instant m_now;
};

inline const Provider<Clock> clockProvider{"clockProvider", [](Ref&) { return std::make_shared<SystemClock>(); }};

} // namespace velkaris
