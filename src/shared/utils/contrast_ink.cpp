/*
 * Picks the dark or the light ink by comparing how strongly each contrasts with a background,
 * after undoing the sRGB gamma of the channels and weighting them into a luminance.
 */
#include "shared/utils/contrast_ink.h"

#include <algorithm>
#include <cmath>

namespace velkaris {

namespace {

double linearChannel(double c) {
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double ContrastInk::relativeLuminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF()) +
           0.0722 * linearChannel(rgb.blueF());
}

double ContrastInk::ratio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A tie goes to the dark ink. On white, the light ink scores 1.05 / 1.05 = 1, so dark wins.
QColor ContrastInk::on(const QColor& background) {
    const QColor dark = QColor::fromRgba(kDark);
    const QColor light = QColor::fromRgba(kLight);
    return ratio(dark, background) >= ratio(light, background) ? dark : light;
}

} // namespace velkaris
