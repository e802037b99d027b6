#pragma once

// Where the system share sheet is anchored: the control that started the share.

#include <QRectF>

class QWidget;

namespace velkaris {

// The control's box in screen coordinates once it is shown and laid out;
// otherwise a 1 x 1 rectangle centred on the middle of the screen.
QRectF sharePositionOriginFor(const QWidget* control);

} // namespace velkaris
