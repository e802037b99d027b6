#pragma once

// A 1-point line along the home bar that glows amber and gold; while an
// automatic backup or sync runs it pulses (1600 ms each way, ease-in-out).
// It takes no pointer input.

#include <QGraphicsDropShadowEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

namespace velkaris {

class MenubarGlowLine : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPulseMs = 1600;
    static const QColor kAmber;
    static const QColor kGold;

    MenubarGlowLine(bool dark, bool active, QWidget* parent = nullptr);

    void setDark(bool dark);
    void setActive(bool active);
    bool isActive() const { return m_active; }
    bool isPulsing() const { return m_pulse.state() == QAbstractAnimation::Running; }

    // The pulse value t: 0 while inactive.
    double pulse() const;
    double baseOpacity() const { return m_dark ? 0.28 : 0.2; }
    double amberOpacity() const { return baseOpacity() + 0.22 * pulse(); }
    double goldOpacity() const { return (m_dark ? 0.65 : 0.52) + 0.3 * pulse(); }
    double shadowOpacity() const { return baseOpacity() + 0.42 * pulse(); }
    double shadowBlur() const { return 10 + 14 * pulse(); }
    double shadowSpread() const { return 1.2 * pulse(); }

    QSize sizeHint() const override { return {200, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshGlow();

    bool m_dark;
    bool m_active = false;
    QVariantAnimation m_pulse;
    QPointer<QGraphicsDropShadowEffect> m_glow;
};

} // namespace velkaris
