/*
 * Gives a share its anchor rectangle in global coordinates, from the control if it is visible and
 * has an area, else from its screen or the primary one.
 */
#include "shared/utils/share_position_origin.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace velkaris {

QRectF sharePositionOriginFor(const QWidget* control) {
    if (control != nullptr && control->isVisible() && !control->size().isEmpty()) {
        return QRectF(QPointF(control->mapToGlobal(QPoint(0, 0))), QSizeF(control->size()));
    }
    const QScreen* screen = control != nullptr ? control->screen() : nullptr;
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRectF area = screen != nullptr ? QRectF(screen->geometry()) : QRectF();
    // A 1920 x 1080 screen at the origin gives (959.5, 539.5).
    return QRectF(area.center().x() - 0.5, area.center().y() - 0.5, 1, 1);
}

} // namespace velkaris
