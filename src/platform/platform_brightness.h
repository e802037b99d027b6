#pragma once

// The desktop's light or dark preference, behind an interface so tests choose it.

#include "core/di/provider_container.h"

#include <QObject>

namespace velkaris {

class PlatformBrightness : public QObject {
    Q_OBJECT
public:
    virtual bool isDark() const = 0;

Q_SIGNALS:
    void changed();
};

// Reads the desktop's palette as it was before the application set its own,
// so applying a theme never feeds back into the platform's answer.
class DesktopPlatformBrightness : public PlatformBrightness {
    Q_OBJECT
public:
    bool isDark() const override;
    // Takes the snapshot; called once early in start-up.
    static void captureSystemPalette();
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
