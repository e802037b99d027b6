#pragma once

// Text colour for a coloured background: a near-black or a white ink,
// whichever stands out more, measured as the contrast ratio of the two
// colours' relative luminances (the measure readability guidelines use; 4.5
// is the least for small text).

#include <QColor>

namespace velkaris {

class ContrastInk {
public:
    static constexpr QRgb kDark = 0xff1c1b1f;
    static constexpr QRgb kLight = 0xffffffff;

    // The ink that reads best on `background` (taken as opaque).
    static QColor on(const QColor& background);
    // (L1 + 0.05) / (L2 + 0.05) with L1 the lighter colour: 1 to 21.
    static double ratio(const QColor& a, const QColor& b);
    static double relativeLuminance(const QColor& color);
};

} // namespace velkaris
