#pragma once

// The version row at the end of the settings page. While developer access
// is locked it counts quick taps: the fifth tap no more than 3 s after the
// first of its series opens the developer unlock dialog; a later tap starts
// a new series. While unlocked it does not react to taps.

#include "core/di/provider_container.h"
#include "shared/utils/instant.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <optional>

namespace velkaris {

class HiddenDevUnlockVersionTile : public SettingsNavigationTile {
    Q_OBJECT
public:
    static constexpr int kTapsToUnlock = 5;
    // Measured from the first tap of the series; a tap exactly this late
    // still counts.
    static constexpr std::int64_t kSeriesWindowMicros = 3'000'000;

    HiddenDevUnlockVersionTile(ProviderContainer& container, const QString& versionText, bool accessLocked,
                               QWidget* parent = nullptr);

    int tapCount() const { return m_count; }
    // What a tap does while locked.
    void onTap();

private:
    ProviderContainer& m_container;
    bool m_locked;
    int m_count = 0;
    std::optional<Instant> m_firstTap;
};

} // namespace velkaris
