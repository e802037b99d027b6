#pragma once

// What the shared widgets need of the active theme: the colour scheme of the
// light or dark look (with the roles the kit derives from it) and the few text
// sizes it draws with. A widget's look follows its palette: a dark window
// colour means the dark scheme.

#include "core/theme/app_theme.h"

#include <QColor>
#include <QFont>

class QWidget;

namespace velkaris {

// The application theme's scheme (one source for the colours both hold) plus
// the container tones the kit derives from it.
struct KitColorScheme : AppColorScheme {
    // Either role may be cleared (invalid) to stand for a theme that has none;
    // the fallbacks below then take over.
    QColor tertiaryContainer;
    QColor errorContainer;

    // Roles the themes do not list; they follow from the listed ones.
    QColor outlineVariant() const;
    QColor onSurfaceVariant() const;
    // Fallbacks for missing roles, as the row styles need them.
    QColor tertiaryOrSecondary() const { return tertiary.isValid() ? tertiary : secondary; }
    QColor tertiaryContainerOrTertiary() const {
        return tertiaryContainer.isValid() ? tertiaryContainer : tertiaryOrSecondary();
    }
    QColor errorContainerOrError() const { return errorContainer.isValid() ? errorContainer : error; }
    QColor highestContainerOrSurface() const {
        return surfaceContainerHighest.isValid() ? surfaceContainerHighest : surface;
    }

    // The kit's view of a theme.
    static KitColorScheme fromTheme(const AppTheme& theme);
    static const KitColorScheme& lightScheme();
    static const KitColorScheme& darkScheme();
    // The scheme of the look the widget's palette shows.
    static const KitColorScheme& of(const QWidget* widget);
    static bool isDarkPalette(const QWidget* widget);
};

// Colour arithmetic used throughout the kit.
QColor withOpacity(const QColor& color, double opacity);
// Linear interpolation from `from` to `to` by `t` (0 gives `from`).
QColor blendColors(const QColor& from, const QColor& to, double t);

// Text sizes of the kit, in pixels, on the widget's own font family.
enum class KitTextRole { bodyMedium, bodySmall, labelSmall, titleMedium, titleLarge };
QFont kitFont(KitTextRole role, const QFont& base);
int kitTextPixelSize(KitTextRole role);

// Puts the palette of the light or dark look on a widget (previews, tests).
void applyKitPalette(QWidget* widget, bool dark);

} // namespace velkaris
