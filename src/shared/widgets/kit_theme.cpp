#include "shared/widgets/kit_theme.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace velkaris {

namespace {

QColor hex(const char* text) { return QColor(QString::fromLatin1(text)); }

KitColorScheme makeLight() {
    KitColorScheme s;
    s.dark = false;
    s.primary = hex("#B07D12");
    s.onPrimary = hex("#FFFFFF");
    s.primaryContainer = hex("#FBE9C2");
    s.onPrimaryContainer = hex("#3D2A00");
    s.secondary = hex("#0E5A66");
    s.tertiary = hex("#0A3D46");
    s.error = hex("#B3261E");
    s.surface = hex("#FCFAF5");
    s.onSurface = hex("#1B1A17");
    s.surfaceContainerHighest = hex("#EFEADF");
    s.outline = hex("#8C877C");
    s.inversePrimary = hex("#F2C45A");
    return s;
}

KitColorScheme makeDark() {
    KitColorScheme s;
    s.dark = true;
    s.primary = hex("#E3A52E");
    s.onPrimary = hex("#231A05");
    s.primaryContainer = hex("#5A4410");
    s.onPrimaryContainer = hex("#FBE3B0");
    s.secondary = hex("#1E97AD");
    s.tertiary = hex("#3FB0C4");
    s.error = hex("#F2B8B5");
    s.surface = hex("#0C0D0F");
    s.onSurface = hex("#EDE8DD");
    s.surfaceContainerHighest = hex("#17191D");
    s.outline = hex("#6F6A5F");
    s.inversePrimary = hex("#B07D12");
    return s;
}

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

const KitColorScheme& KitColorScheme::lightScheme() {
    static const KitColorScheme scheme = withDerivedContainers(makeLight());
    return scheme;
}

const KitColorScheme& KitColorScheme::darkScheme() {
    static const KitColorScheme scheme = withDerivedContainers(makeDark());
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
    const KitColorScheme& s = dark ? KitColorScheme::darkScheme() : KitColorScheme::lightScheme();
    QPalette p = widget->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, s.surface);
        p.setColor(group, QPalette::WindowText, s.onSurface);
        p.setColor(group, QPalette::Base, dark ? s.surfaceContainerHighest : QColor(Qt::white));
        p.setColor(group, QPalette::Text, s.onSurface);
        p.setColor(group, QPalette::Button, s.surfaceContainerHighest);
        p.setColor(group, QPalette::ButtonText, s.onSurface);
        p.setColor(group, QPalette::Highlight, s.primary);
        p.setColor(group, QPalette::HighlightedText, s.onPrimary);
        p.setColor(group, QPalette::PlaceholderText, s.outline);
    }
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

} // namespace velkaris
