#pragma once

// The small single-colour icons the shared widgets draw, kept as vector paths
// so they stay sharp at every size and take any colour.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QRectF>

class QPainter;

namespace velkaris {

enum class KitIcon { check, close, editNote, deleteRounded, lockRounded, visibility, visibilityOff, article, verified, arrowBack };

class KitIcons {
public:
    static void paint(QPainter& painter, KitIcon icon, const QRectF& target, const QColor& color);
    static QPixmap pixmap(KitIcon icon, int size, const QColor& color, qreal devicePixelRatio = 1.0);
    static QIcon icon(KitIcon icon, const QColor& color);
};

} // namespace velkaris
