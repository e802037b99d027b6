/*
 * Paints a one-pixel gradient line with a drop shadow offset upwards, both driven by one
 * animation. Each animation step refreshes the shadow and repaints; the opacities, blur and spread
 * read the current value through pulse(), which gives 0 while inactive, so the line then rests at
 * its base look. setActive() starts and stops the animation, and the finished handler keeps it
 * going.
 */
#include "shared/widgets/menubar_glow_line.h"

#include "shared/widgets/kit_theme.h"

#include <QLinearGradient>
#include <QPainter>

namespace velkaris {

const QColor MenubarGlowLine::kAmber = QColor(0xE3, 0xA5, 0x2E);
const QColor MenubarGlowLine::kGold = QColor(0xF2, 0xC4, 0x5A);

MenubarGlowLine::MenubarGlowLine(bool dark, bool active, QWidget* parent) : QWidget(parent), m_dark(dark) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_glow = new QGraphicsDropShadowEffect(this);
    m_glow->setOffset(0, -1);
    setGraphicsEffect(m_glow);

    m_pulse.setStartValue(0.0);
    m_pulse.setEndValue(1.0);
    m_pulse.setDuration(kPulseMs);
    m_pulse.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_pulse, &QVariantAnimation::valueChanged, this, [this] {
        refreshGlow();
        update();
    });
    // Back and forth: each run turns the direction round for the next one.
    connect(&m_pulse, &QVariantAnimation::finished, this, [this] {
        if (!m_active) return;
        // A forward run ends at 1 and the backward run starts there, so the glow never jumps; a
        // full cycle takes 2 * 1600 = 3200 ms.
        m_pulse.setDirection(m_pulse.direction() == QAbstractAnimation::Forward ? QAbstractAnimation::Backward
                                                                                 : QAbstractAnimation::Forward);
        m_pulse.start();
    });
    setActive(active);
    // setActive(false) returns early here because m_active already starts false, so the resting
    // shadow has to be set separately.
    refreshGlow();
}

double MenubarGlowLine::pulse() const {
    if (!m_active || m_pulse.state() != QAbstractAnimation::Running) return 0.0;
    return m_pulse.currentValue().toDouble();
}

void MenubarGlowLine::setDark(bool dark) {
    m_dark = dark;
    refreshGlow();
    update();
}

void MenubarGlowLine::setActive(bool active) {
    if (active == m_active) return;
    // Set before the animation starts, since valueChanged can fire inside start() and pulse()
    // reads this flag.
    m_active = active;
    if (active) {
        if (m_pulse.state() != QAbstractAnimation::Running) {
            // A stop during a backward run leaves that direction set; resetting it makes the glow
            // rise from 0 again.
            m_pulse.setDirection(QAbstractAnimation::Forward);
            m_pulse.start();
        }
    } else {
        m_pulse.stop();
    }
    refreshGlow();
    update();
}

void MenubarGlowLine::refreshGlow() {
    if (!m_glow) return;
    // The drop shadow has no spread of its own; the spread widens the blur.
    m_glow->setBlurRadius(shadowBlur() + 2 * shadowSpread());
    // On the dark look the alpha runs from 0.28 at rest to 0.28 + 0.42 = 0.70 at full pulse.
    m_glow->setColor(withOpacity(kAmber, shadowOpacity()));
}

void MenubarGlowLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient gradient(0, 0, width(), 0);
    gradient.setColorAt(0.0, Qt::transparent);
    gradient.setColorAt(0.25, withOpacity(kAmber, amberOpacity()));
    gradient.setColorAt(0.5, withOpacity(kGold, goldOpacity()));
    gradient.setColorAt(0.75, withOpacity(kAmber, amberOpacity()));
    gradient.setColorAt(1.0, Qt::transparent);
    p.fillRect(rect(), gradient);
}

} // namespace velkaris
