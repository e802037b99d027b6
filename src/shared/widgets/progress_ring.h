#pragma once

// A small spinning progress ring: a three-quarter arc that turns while the
// ring is visible.

#include <QVariantAnimation>
#include <QWidget>

namespace velkaris {

class ProgressRing : public QWidget {
    Q_OBJECT
public:
    ProgressRing(int diameter, double strokeWidth, QWidget* parent = nullptr);

    void setColor(const QColor& color);
    bool isSpinning() const { return m_spin.state() == QAbstractAnimation::Running; }
    QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    int m_diameter;
    double m_stroke;
    QColor m_color;
    QVariantAnimation m_spin;
};

} // namespace velkaris
