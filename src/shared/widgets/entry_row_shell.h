#pragma once

// The frame of a styled entry row: a rounded rectangle (radius 8) in the
// style's background with a thin border in the row's colour and a 3-point
// accent bar along the left edge. A click shows a ripple in the row's colour
// and calls the row's action.

#include "shared/widgets/kit_theme.h"

#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace velkaris {

class EntryRowShell : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRadius = 8;
    static constexpr double kBarWidth = 3;

    struct Colors {
        QColor background;
        QColor border;
        QColor accent;
        QColor ripple;
    };
    using ColorsOf = std::function<Colors(const KitColorScheme&)>;

    EntryRowShell(QWidget* content, std::function<void()> onTap, ColorsOf colorsOf, QMargins outer, QMargins inner,
                  QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    Colors colors() const { return m_colorsOf(KitColorScheme::of(this)); }
    // The framed rectangle inside the outer spacing.
    QRectF frameRect() const;
    bool isRippling() const { return m_ripple.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QWidget* m_content;
    std::function<void()> m_onTap;
    ColorsOf m_colorsOf;
    QMargins m_outer;
    QPointF m_rippleCenter;
    QVariantAnimation m_ripple;
    bool m_pressed = false;
};

} // namespace velkaris
