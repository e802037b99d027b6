#include "shared/widgets/kit_theme.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace velkaris {

namespace {

// The themes list no container tones for tertiary and error; the kit derives
// them the usual way: a pale tint of the colour in the light look, a deep shade
// toward the page in the dark one.
KitColorScheme withDerivedContainers(KitColorScheme s) {
    const auto container = [&s](const QColor& c) {
        return s.dark ? blendColors(c, s.surface, 0.62) : blendColors(c, QColor(Qt::white), 0.82);
    };
    if (!s.tertiaryContainer.isValid() && s.tertiary.isValid()) s.tertiaryContainer = container(s.tertiary);
    if (!s.errorContainer.isValid()) s.errorContainer = container(s.error);
    return s;
}

} // namespace

// The faint outline sits halfway between the outline and the page, so that
// dividers and connectors recede behind borders.
QColor KitColorScheme::outlineVariant() const { return blendColors(outline, surface, 0.5); }

// Secondary text: the on-surface colour pulled a third of the way toward the outline.
QColor KitColorScheme::onSurfaceVariant() const { return blendColors(onSurface, outline, 0.35); }

KitColorScheme KitColorScheme::fromTheme(const AppTheme& theme) {
    KitColorScheme s;
    static_cast<AppColorScheme&>(s) = theme.scheme();
    return withDerivedContainers(std::move(s));
}

const KitColorScheme& KitColorScheme::lightScheme() {
    static const KitColorScheme scheme = fromTheme(AppTheme::light());
    return scheme;
}

const KitColorScheme& KitColorScheme::darkScheme() {
    static const KitColorScheme scheme = fromTheme(AppTheme::dark());
    return scheme;
}

bool KitColorScheme::isDarkPalette(const QWidget* widget) {
    const QPalette palette = widget ? widget->palette() : QPalette();
    return palette.color(QPalette::Window).lightness() < 128;
}

const KitColorScheme& KitColorScheme::of(const QWidget* widget) {
    return isDarkPalette(widget) ? darkScheme() : lightScheme();
}

QColor withOpacity(const QColor& color, double opacity) {
    QColor c = color;
    c.setAlphaF(std::clamp(opacity, 0.0, 1.0) * color.alphaF());
    return c;
}

QColor blendColors(const QColor& from, const QColor& to, double t) {
    const auto mix = [t](double a, double b) { return a + (b - a) * t; };
    QColor c;
    c.setRgbF(float(mix(from.redF(), to.redF())), float(mix(from.greenF(), to.greenF())),
              float(mix(from.blueF(), to.blueF())), float(mix(from.alphaF(), to.alphaF())));
    return c;
}

int kitTextPixelSize(KitTextRole role) {
    switch (role) {
    case KitTextRole::bodyMedium: return 14;
    case KitTextRole::bodySmall: return 12;
    case KitTextRole::labelSmall: return 11;
    case KitTextRole::titleMedium: return 16;
    case KitTextRole::titleLarge: return 22;
    }
    return 14;
}

QFont kitFont(KitTextRole role, const QFont& base) {
    QFont font = base;
    font.setPixelSize(kitTextPixelSize(role));
    font.setWeight(role == KitTextRole::titleMedium || role == KitTextRole::labelSmall ? QFont::Medium
                                                                                        : QFont::Normal);
    return font;
}

void applyKitPalette(QWidget* widget, bool dark) {
    widget->setPalette((dark ? AppTheme::dark() : AppTheme::light()).palette());
    widget->setAutoFillBackground(true);
}

} // namespace velkaris
