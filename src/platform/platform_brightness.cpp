#include "platform/platform_brightness.h"

#include <QGuiApplication>
#include <QPalette>

#include <optional>

namespace velkaris {

namespace {
std::optional<bool> g_systemDark;
}

void DesktopPlatformBrightness::captureSystemPalette() {
    if (g_systemDark) return;
    const QPalette palette = QGuiApplication::palette();
    // A dark desktop draws light text on a dark window.
    g_systemDark = palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
}

bool DesktopPlatformBrightness::isDark() const {
    captureSystemPalette();
    return *g_systemDark;
}

} // namespace velkaris
