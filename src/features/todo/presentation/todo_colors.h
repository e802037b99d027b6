#pragma once

// The two marking colours of the checklists: amber and its darker tone.

#include <QColor>

namespace velkaris {

class TodoColors {
public:
    static QColor amber() { return QColor::fromRgba(0xFFE3A52E); }
    static QColor darkAmber() { return QColor::fromRgba(0xFFB07D12); }
    // The lower end of the cards' stripe.
    static QColor lightAmber() { return QColor::fromRgba(0xFFF2C45A); }
};

} // namespace velkaris
