#pragma once

// Whether private entries are unlocked in this run. False at every start,
// never stored; a correct PIN unlocks, and only the settings lock again.

#include "core/di/notifier.h"
#include "core/di/provider_container.h"

namespace velkaris {

class PrivateSessionUnlockNotifier : public ValueNotifier<bool> {
public:
    PrivateSessionUnlockNotifier() : ValueNotifier<bool>(false) {}
    bool isUnlocked() const { return state(); }
    void unlock() { setState(true); }
    void lock() { setState(false); }
};

inline const Provider<PrivateSessionUnlockNotifier> privateSessionUnlockedProvider{
    "privateSessionUnlockedProvider", [](Ref&) { return std::make_shared<PrivateSessionUnlockNotifier>(); }};

} // namespace velkaris
