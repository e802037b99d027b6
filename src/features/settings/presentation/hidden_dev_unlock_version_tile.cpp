/*
 * Shows the version and, while access is locked, counts taps until a quick enough series opens the
 * developer unlock dialog. The lock is tested twice: the constructor passes a tap handler only
 * when locked, and onTap() asks the provider again, so a row built before an unlock stops counting
 * after it. The first tap's time and the count describe one series and are reset together.
 */
#include "hidden_dev_unlock_version_tile.h"

#include "core/security/developer_mode.h"
#include "dev_unlock_dialog.h"
#include "settings_page.h"
#include "shared/utils/clock.h"

namespace velkaris {

namespace hidden_dev_unlock_version_tile_impl {
SettingsNavigationTile::Config versionRow(const QString& versionText, std::function<void()> onTap) {
    SettingsNavigationTile::Config config;
    config.icon = QStringLiteral("sell");
    config.title = QStringLiteral("Version");
    config.subtitle = versionText;
    config.trailing = nullptr;
    config.onTap = std::move(onTap);
    return config;
}
} // namespace hidden_dev_unlock_version_tile_impl
using namespace hidden_dev_unlock_version_tile_impl;

HiddenDevUnlockVersionTile::HiddenDevUnlockVersionTile(ProviderContainer& container, const QString& versionText,
                                                       bool accessLocked, QWidget* parent)
    : SettingsNavigationTile(versionRow(versionText, accessLocked ? std::function<void()>([this] { onTap(); })
                                                                  : std::function<void()>()),
                             parent),
      m_container(container), m_locked(accessLocked) {
    setObjectName(QStringLiteral("settingsVersionRow"));
    // No hand cursor: the row is not meant to look like a button.
    unsetCursor();
}

void HiddenDevUnlockVersionTile::onTap() {
    if (!m_locked || !m_container.read(developerAccessProvider)->accessOrLocked().requiresStoreUnlock()) return;
    const Instant now = m_container.read(clockProvider)->now();
    // The window is fixed to the first tap and does not slide. With taps at 0, 1, 2 and 2.5 s, a
    // fifth at 3.0 s completes the series, while one at 3.1 s becomes tap 1 of a new series.
    if (!m_firstTap || now.micros() - m_firstTap->micros() > kSeriesWindowMicros) {
        m_firstTap = now;
        m_count = 1;
        return;
    }
    if (++m_count < kTapsToUnlock) return;
    m_count = 0;
    m_firstTap.reset();
    // The notice belongs to the page: an unlock rebuilds the row itself.
    QWidget* page = parentWidget();
    while (page && !qobject_cast<SettingsPage*>(page)) page = page->parentWidget();
    // Falls back to the window if no settings page is found above the row. Nothing here waits for
    // the dialog's outcome.
    [[maybe_unused]] auto task = showDevUnlockDialogIfAllowed(page ? page : window(), m_container);
}

} // namespace velkaris
