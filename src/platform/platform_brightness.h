#pragma once

// The desktop's light or dark preference, behind an interface so tests choose it.

#include "core/di/provider_container.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusVariant;

namespace velkaris {

class PlatformBrightness : public QObject {
    Q_OBJECT
public:
    virtual bool isDark() const = 0;

Q_SIGNALS:
    void changed();
};

// Asks the desktop portal ("org.freedesktop.appearance" "color-scheme") and
// follows its changes. Without a portal, or when it states no preference, the
// desktop's palette as it was before the application set its own decides, so
// applying a theme never feeds back into the answer.
class DesktopPlatformBrightness : public PlatformBrightness {
    Q_OBJECT
public:
    static constexpr const char* kPortalService = "org.freedesktop.portal.Desktop";
    static constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
    static constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
    static constexpr const char* kAppearance = "org.freedesktop.appearance";
    static constexpr const char* kColorScheme = "color-scheme";

    explicit DesktopPlatformBrightness(QDBusConnection bus = QDBusConnection::sessionBus());
    bool isDark() const override;

    // Takes the palette snapshot; called once early in start-up.
    static void captureSystemPalette();
    // The portal's value: 1 prefers dark, 2 prefers light, anything else states nothing.
    static std::optional<bool> darkFromColorScheme(uint value);

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    std::optional<bool> m_portalDark;
};

// A fixed answer (tests).
class FixedPlatformBrightness : public PlatformBrightness {
    Q_OBJECT
public:
    explicit FixedPlatformBrightness(bool dark) : m_dark(dark) {}
    bool isDark() const override { return m_dark; }
    void setDark(bool dark) {
        if (dark == m_dark) return;
        m_dark = dark;
        Q_EMIT changed();
    }

private:
    bool m_dark;
};

inline const Provider<PlatformBrightness> platformBrightnessProvider{
    "platformBrightnessProvider",
    [](Ref&) -> std::shared_ptr<PlatformBrightness> { return std::make_shared<DesktopPlatformBrightness>(); }};

} // namespace velkaris
