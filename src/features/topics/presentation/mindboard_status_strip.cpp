// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "mindboard_status_strip.h"

#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace velkaris {

namespace mindboard_strip_detail {

// A position dot: 4 high, 10 wide for the current chart and 4 otherwise,
// inside a larger invisible button so it is easy to hit.
class ChartDot : public QAbstractButton {
public:
    static constexpr int kHitWidth = 16;
    static constexpr int kHitHeight = 12;

    // The animation writes each step into m_shownWidth, so the painted width and the start of the
    // next animation come from the same field. Tab focus keeps a mouse click from taking the
    // keyboard focus.
    explicit ChartDot(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        m_width.setEasingCurve(QEasingCurve::InOutCubic);
        QObject::connect(&m_width, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            m_shownWidth = v.toDouble();
            update();
        });
    }
    QSize sizeHint() const override { return {kHitWidth, kHitHeight}; }

    // An animated change starts from the width shown at that moment, so a change that interrupts
    // another goes on without a jump. A dot that is not visible takes its target width at once.
    void setLook(bool current, const QColor& color, bool animate) {
        m_color = color;
        const double target = current ? 10 : 4;
        setChecked(current);
        m_width.stop();
        if (animate && isVisible()) {
            m_width.setDuration(MindboardStatusStrip::kDotMs);
            m_width.setStartValue(m_shownWidth);
            m_width.setEndValue(target);
            m_width.start();
        } else {
            m_shownWidth = target;
        }
        update();
    }
    double shownWidth() const { return m_shownWidth; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(m_color, isChecked() ? 0.90 : 0.28));
        // Centred across the button and near its top: in a 16 wide button a 10 wide dot starts at
        // x = 3 and a 4 wide one at x = 6. With height 4, the radius of 2 turns the narrow dot
        // into a circle and the wide one into a pill.
        const QRectF dot((width() - m_shownWidth) / 2, 2, m_shownWidth, 4);
        p.drawRoundedRect(dot, 2, 2);
    }

private:
    QColor m_color;
    double m_shownWidth = 4;
    QVariantAnimation m_width;
};

} // namespace mindboard_strip_detail

namespace msd = mindboard_strip_detail;

MindboardStatusStrip::MindboardStatusStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mindboardStatusStrip"));
    m_timer.setInterval(kRotation);
    m_timer.setTimerType(Qt::PreciseTimer);
    // Passes false because the repeating timer is already running its next interval; a restart is
    // for changes made by hand.
    connect(&m_timer, &QTimer::timeout, this, [this] { showChart((m_index + 1) % kChartCount, false); });
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setDuration(kFadeMs);
    m_fade.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Reached when the fade runs to its end, not when stop() cuts it short, so code that stops the
    // fade has to settle m_previous itself.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        m_previous = -1;
        update();
    });
    for (int i = 0; i < kChartCount; ++i) {
        auto* dot = new msd::ChartDot(this);
        dot->setObjectName(QStringLiteral("mindboardChartDot%1").arg(i));
        // Clicking the current chart's dot makes showChart return early, so resetting the dots
        // first is what keeps that dot checked.
        connect(dot, &QAbstractButton::clicked, this, [this, i] {
            // A checkable button unchecks itself on a click; the strip decides.
            updateDots(false);
            showChart(i);
        });
        m_dots[size_t(i)] = dot;
    }
    m_ring = new ProgressRing(18, 2, this);
    m_ring->setObjectName(QStringLiteral("mindboardStatusProgress"));
    // These calls reach through m_dots and m_ring, so they have to follow the creation of the
    // children.
    refreshTexts();
    updateDots(false);
    setSnapshot(std::nullopt);
}

QString MindboardStatusStrip::chartLabel(int index) const {
    switch (index) {
    case 0:
        return tr("Growth");
    case 1:
        return tr("Usage");
    default:
        return tr("Diversity");
    }
}

QString MindboardStatusStrip::chartTooltip(int index) const {
    switch (index) {
    case 1:
        return tr("Creations and known latest reading times");
    case 2:
        return tr("Circle size: distinct topics per day, based on newly created entries");
    default:
        return QString();
    }
}

QColor MindboardStatusStrip::chartColor(int index, const KitColorScheme& scheme, bool dark) {
    switch (index) {
    case 0:
        return scheme.primary;
    case 1:
        return scheme.tertiaryOrSecondary();
    default:
        return dark ? QColor(0xB5, 0x8B, 0xC7) : QColor(0x7E, 0x4E, 0x98);
    }
}

// An equal snapshot changes nothing and keeps the cached pictures. Going from none to none still
// runs through, which the constructor uses to show the ring and hide the dots.
void MindboardStatusStrip::setSnapshot(std::optional<MindboardStatusSnapshot> snapshot) {
    if (m_snapshot && snapshot == m_snapshot)
        return;
    // Only the charts whose series changed are painted again.
    const bool either = !m_snapshot || !snapshot;
    // Growth and Usage are both drawn from the timeline, so their counters move together. If just
    // the diversity differs, only m_series[2] rises and the other two cached pictures stay valid.
    // Testing `either` first also keeps an empty optional from being dereferenced.
    if (either || snapshot->timeline != m_snapshot->timeline) {
        ++m_series[0];
        ++m_series[1];
    }
    if (either || snapshot->diversity != m_snapshot->diversity)
        ++m_series[2];
    m_snapshot = std::move(snapshot);
    const bool loading = !m_snapshot.has_value();
    m_ring->setVisible(loading);
    for (QAbstractButton* dot : m_dots)
        dot->setVisible(!loading);
    refreshTexts();
    placeChildren();
    update();
}

// Returning on an unchanged value lets callers repeat the call without starting the 10 seconds
// over.
void MindboardStatusStrip::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    restartChartRotation();
}

void MindboardStatusStrip::setAnimationsOff(bool off) {
    m_animationsOff = off;
    if (off) {
        // Stopped midway, the fade does not emit finished, so the outgoing chart is dropped here.
        // m_index already names the new chart, which then shows at full opacity.
        m_fade.stop();
        m_previous = -1;
    }
    restartChartRotation();
    update();
}

void MindboardStatusStrip::restartChartRotation() {
    m_timer.stop();
    if (m_active && !m_animationsOff)
        m_timer.start();
}

void MindboardStatusStrip::showChart(int index, bool restartTimer) {
    // The remainder of a negative number is negative in C++, hence the second step: -1 gives (-1 +
    // 3) % 3 = 2, and 4 gives (1 + 3) % 3 = 1.
    const int next = ((index % kChartCount) + kChartCount) % kChartCount;
    if (next == m_index)
        return;
    // Must be read before m_index changes. During a running fade the chart coming in becomes the
    // outgoing one, and the one before it is dropped.
    m_previous = m_animationsOff ? -1 : m_index;
    m_index = next;
    m_fade.stop();
    if (!m_animationsOff)
        m_fade.start();
    refreshTexts();
    updateDots(!m_animationsOff);
    update();
    // Emitted after the index, texts and dots are updated, so a slot that asks for currentIndex()
    // gets the new chart.
    Q_EMIT chartChanged(m_index);
    if (restartTimer)
        restartChartRotation();
}

// The sign is the direction: from chart 0, a velocity of 200 leads to (0 - 1 + 3) % 3 = 2 and -200
// to 1. Exactly 80 counts as fast enough, 79 does not.
void MindboardStatusStrip::handleChartSwipe(double velocity) {
    if (std::abs(velocity) < kSwipeVelocity)
        return;
    if (velocity >= 0)
        showChart((m_index - 1 + kChartCount) % kChartCount);
    else
        showChart((m_index + 1) % kChartCount);
}

void MindboardStatusStrip::refreshTexts() {
    setToolTip(m_snapshot ? chartTooltip(m_index) : QString());
    for (int i = 0; i < kChartCount; ++i) {
        m_dots[size_t(i)]->setAccessibleName(chartLabel(i));
        m_dots[size_t(i)]->setToolTip(chartLabel(i));
    }
}

// The cast holds because the constructor puts nothing but ChartDot objects into m_dots.
void MindboardStatusStrip::updateDots(bool animate) {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const bool dark = KitColorScheme::isDarkPalette(this);
    for (int i = 0; i < kChartCount; ++i)
        static_cast<msd::ChartDot*>(m_dots[size_t(i)])
            ->setLook(i == m_index, chartColor(i, scheme, dark), animate);
}

void MindboardStatusStrip::placeChildren() {
    const int w = msd::ChartDot::kHitWidth, h = msd::ChartDot::kHitHeight;
    // The dots touch each other and are centred as one block: at a width of 200 it starts at (200
    // - 48) / 2 = 76, so they lie at 76, 92 and 108.
    const int left = (width() - kChartCount * w) / 2;
    for (int i = 0; i < kChartCount; ++i)
        m_dots[size_t(i)]->setGeometry(left + i * w, 0, w, h);
    const QSize ring = m_ring->sizeHint();
    m_ring->setGeometry(kMargin, (height() - ring.height()) / 2, ring.width(), ring.height());
}

void MindboardStatusStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Raising m_look outdates all three cached pictures; each is painted again when it is next
    // drawn.
    ++m_look;
    placeChildren();
}

void MindboardStatusStrip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        refreshTexts();
        ++m_look;
        update();
    } else if (event->type() == QEvent::PaletteChange) {
        ++m_look;
        // Each dot holds its own copy of its colour, so a new palette has to be handed to it.
        updateDots(false);
        update();
    }
}

void MindboardStatusStrip::renderChart(int index, const QSize& size, QImage& image) const {
    // Cleared before the early return, so a reused image does not keep its old picture when there
    // is nothing to draw.
    image.fill(Qt::transparent);
    if (!m_snapshot || size.isEmpty())
        return;
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QColor color = chartColor(index, scheme, KitColorScheme::isDarkPalette(this));
    const double w = size.width(), h = size.height();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The chart's name, large and faint behind it, shrunk to fit.
    QFont label = font();
    label.setPixelSize(28);
    label.setWeight(QFont::ExtraBold);
    label.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    const QString text = chartLabel(index);
    const double natural = QFontMetricsF(label).horizontalAdvance(text);
    p.save();
    // Scales about the left edge and the vertical middle, so the name stays centred in height. A
    // name 400 wide on a canvas of 300 gets s = 0.75; its rectangle below is 400 wide before
    // scaling and 300 after. The restore keeps this scale away from the chart.
    if (natural > w && natural > 0) {
        const double s = w / natural;
        p.translate(0, h / 2);
        p.scale(s, s);
        p.translate(0, -h / 2);
    }
    p.setFont(label);
    p.setPen(withOpacity(color, 0.12));
    p.drawText(QRectF(0, 0, std::max(w, natural), h), Qt::AlignLeft | Qt::AlignVCenter, text);
    p.restore();

    const QTimeZone zone = QTimeZone::systemTimeZone();
    if (index == 2)
        MindboardChartPainter::paintDiversity(p, m_snapshot->diversity, color, w, h, zone);
    else
        MindboardChartPainter::paintTimeline(
            p, m_snapshot->timeline, index == 0 ? TimelineGraphMode::growth : TimelineGraphMode::usage, color,
            w, h, zone);
}

const QImage& MindboardStatusStrip::cachedChart(int index, bool outgoing) {
    const size_t i = size_t(index);
    CacheKey& key = m_cacheKey[i];
    // Keys start with look 0 and m_look with 1, so the first request paints. A changed look
    // repaints an outgoing chart too, since its old picture may no longer fit the strip.
    if (key.look != m_look || (key.series != m_series[i] && !outgoing)) {
        // Painted over the old picture where the size allows: a fresh image
        // of this size costs more in newly mapped memory than the painting.
        const qreal dpr = devicePixelRatioF();
        const QSize size(std::max(0, width() - 2 * kMargin), height());
        QImage& image = m_cache[i];
        // The image is measured in device pixels: 292 by 40 at a ratio of 1.5 needs 438 by 60.
        // Setting the ratio on it lets renderChart work in logical units.
        if (image.size() != size * dpr || image.devicePixelRatio() != dpr) {
            image = QImage(size * dpr, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
        }
        renderChart(index, size, image);
        key = {m_look, m_series[i]};
        ++m_chartPaints;
    }
    return m_cache[i];
}

void MindboardStatusStrip::paintEvent(QPaintEvent*) {
    if (!m_snapshot)
        return;
    QPainter p(this);
    // Without a running fade t is 1 and the current chart alone is drawn. At t = 0.25 the outgoing
    // chart is drawn at 0.75 and the new one over it at 0.25.
    const double t = m_previous >= 0 && isFading() ? m_fade.currentValue().toDouble() : 1.0;
    if (m_previous >= 0 && t < 1.0) {
        p.setOpacity(1.0 - t);
        p.drawImage(QPointF(kMargin, 0), cachedChart(m_previous, true));
    }
    p.setOpacity(t);
    p.drawImage(QPointF(kMargin, 0), cachedChart(m_index));
}

void MindboardStatusStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_dragging = false;
    m_pressPos = event->position();
    m_samples.clear();
    trackDrag(event->position());
}

// With samples at 0, 40, 90 and 130 ms, the one at 0 is dropped and the one at 40 stays. Two are
// kept however old, so a pause before release gives a long time span and a low velocity.
void MindboardStatusStrip::trackDrag(const QPointF& pos) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    m_samples.push_back({pos, now});
    // The velocity at release comes from the last tenth of a second.
    while (m_samples.size() > 2 && now - m_samples.front().ms > 100)
        m_samples.erase(m_samples.begin());
}

void MindboardStatusStrip::mouseMoveEvent(QMouseEvent* event) {
    if (!m_pressed)
        return;
    trackDrag(event->position());
    // Once set, this lasts until the next press, so moving back to the start does not turn a drag
    // into a tap. Vertical movement is not counted.
    if (std::abs(event->position().x() - m_pressPos.x()) > 8)
        m_dragging = true;
}

void MindboardStatusStrip::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_pressed || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_pressed = false;
    // The release is a sample too, which gives at least two together with the press.
    trackDrag(event->position());
    if (!m_dragging) {
        if (m_snapshot)
            showChart((m_index + 1) % kChartCount);
        return;
    }
    double velocity = 0;
    if (m_samples.size() >= 2) {
        const DragSample& a = m_samples.front();
        const DragSample& b = m_samples.back();
        // At least 1 ms, since both samples can carry the same time or the system clock may be set
        // back. Moving 30 to the right in 100 ms gives 300 per second.
        const qint64 dt = std::max<qint64>(1, b.ms - a.ms);
        velocity = (b.pos.x() - a.pos.x()) * 1000.0 / double(dt);
    }
    handleChartSwipe(velocity);
}

} // namespace velkaris
