/*
 * Lays out and paints a vertical list of steps, and turns a spinner while one of them is active.
 * Steps come in through setSteps, called directly or by the followed controller; each call asks
 * for a new height, checks the spinner again and repaints. layoutRows works out the row positions,
 * and heightForWidth, markerCenter and paintEvent all read them from it, so measuring and drawing
 * agree. Rows are computed afresh on each call, because they depend on the width, the fonts and
 * the status of each step.
 */
#include "shared/widgets/process_timeline.h"

#include "shared/widgets/kit_icons.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace velkaris {

const QColor ProcessTimeline::kAmber = QColor(0xE3, 0xA5, 0x2E);

namespace {

// Measuring in wrappedRect and drawing in paintEvent share these flags; with different ones the
// text could wrap at other places than the height allows for.
constexpr int kTextFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
constexpr int kSubtitleSpacing = 2;
constexpr int kSpinPeriodMs = 900;

// Measures wrapped text against a practically unlimited height. The result gets the full width
// back, since a rectangle shrunk to the text could wrap it differently when drawn, and an empty
// text still takes one line's height.
QRectF wrappedRect(const QFont& font, double width, const QString& text) {
    const QFontMetricsF metrics(font);
    QRectF r = metrics.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e6), kTextFlags, text);
    r.setWidth(std::max(1.0, width));
    r.setHeight(std::max(r.height(), metrics.height()));
    return r;
}

} // namespace

ProcessTimeline::ProcessTimeline(QList<ProcessStepData> steps, QWidget* parent)
    : QWidget(parent), m_steps(std::move(steps)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The height is fixed to what heightForWidth answers, so a layout must ask again whenever the
    // width changes the wrapping.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    m_spin.setStartValue(0.0);
    m_spin.setEndValue(360.0);
    m_spin.setDuration(kSpinPeriodMs);
    m_spin.setLoopCount(-1);
    connect(&m_spin, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The widget is not visible yet, so this starts nothing; showEvent checks again.
    updateSpinner();
}

// The old connection is cut first, or the previous controller could still overwrite the steps.
// Null ends the following but leaves the last steps on show.
void ProcessTimeline::follow(ProcessTimelineController* controller) {
    if (m_controllerConnection) disconnect(m_controllerConnection);
    m_controller = controller;
    if (!controller) return;
    m_controllerConnection = listenTo(controller, this, [this] {
        if (m_controller) setSteps(m_controller->steps());
    });
    // Takes over the present steps at once instead of waiting for the next change.
    setSteps(controller->steps());
}

void ProcessTimeline::setSteps(QList<ProcessStepData> steps) {
    m_steps = std::move(steps);
    // More steps or longer texts change the height, so the layout has to ask for it again before
    // the repaint is of use.
    updateGeometry();
    updateSpinner();
    update();
}

QFont ProcessTimeline::titleFont(ProcessStepStatus status) const {
    QFont font = kitFont(KitTextRole::bodyMedium, this->font());
    // Bold text is wider and may wrap onto another line, so a step's status affects its layout as
    // well as its look.
    font.setWeight(status == ProcessStepStatus::active ? QFont::Bold : QFont::Medium);
    return font;
}

QFont ProcessTimeline::subtitleFont() const { return kitFont(KitTextRole::bodySmall, font()); }

// Text starts at 26 + 12 = 38, so a width of 320 leaves 282 for it; a width of 60 would leave 22
// and gets 40 instead. With a title 20 high and no subtitle, the title runs from y + 3 to y + 23,
// the marker ends at y + 26 and the next row starts at y + 40.
QList<ProcessTimeline::RowGeometry> ProcessTimeline::layoutRows(int width) const {
    QList<RowGeometry> rows;
    const double textLeft = kMarkerSize + kMarkerGap;
    const double textWidth = std::max(40.0, double(width) - textLeft);
    double y = 0;
    for (const auto& step : m_steps) {
        RowGeometry row;
        const QFont title = titleFont(step.status());
        QRectF titleRect = wrappedRect(title, textWidth, step.title());
        // A one-line title sits centred on its marker.
        const double titleTop = y + std::max(0.0, (kMarkerSize - QFontMetricsF(title).height()) / 2);
        // The offset comes from the height of one line, so a wrapped title keeps its first line
        // beside the marker and grows downwards.
        titleRect.moveTo(textLeft, titleTop);
        row.title = titleRect;
        double bottom = titleRect.bottom();
        // Without text the subtitle rectangle stays empty, which heightForWidth and paintEvent use
        // as the sign that there is none.
        if (step.subtitle() && !step.subtitle()->isEmpty()) {
            QRectF sub = wrappedRect(subtitleFont(), textWidth, *step.subtitle());
            sub.moveTo(textLeft, bottom + kSubtitleSpacing);
            row.subtitle = sub;
            bottom = sub.bottom();
        }
        row.marker = QRectF(0, y, kMarkerSize, kMarkerSize);
        rows.append(row);
        // The marker sets the least height of a row, so markers never overlap even beside a short
        // title.
        y = std::max(bottom, y + kMarkerSize) + kRowGap;
    }
    return rows;
}

// Takes the lowest edge of the content, so the gap after the last row is not counted. Rounding up
// keeps a fraction of a pixel from being cut off; an empty list needs no height.
int ProcessTimeline::heightForWidth(int width) const {
    const auto rows = layoutRows(width);
    if (rows.isEmpty()) return 0;
    double bottom = 0;
    for (const auto& row : rows) {
        bottom = std::max({bottom, row.marker.bottom(), row.title.bottom(),
                           row.subtitle.isEmpty() ? 0.0 : row.subtitle.bottom()});
    }
    return int(std::ceil(bottom));
}

QSize ProcessTimeline::sizeHint() const {
    // Before the widget has a useful width, 320 stands in for it, so the text is not measured in a
    // very narrow column.
    const int width = std::max(320, this->width());
    return {width, heightForWidth(width)};
}

// The least width is 26 + 12 + 40 = 78, but the height is the one needed at a width of 200.
QSize ProcessTimeline::minimumSizeHint() const { return {kMarkerSize + kMarkerGap + 40, heightForWidth(200)}; }

// A row outside the list gives the point (0, 0), not an error.
QPointF ProcessTimeline::markerCenter(int row) const {
    const auto rows = layoutRows(width());
    if (row < 0 || row >= rows.size()) return {};
    return rows[row].marker.center();
}

QColor ProcessTimeline::statusColor(ProcessStepStatus status) const {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    switch (status) {
    case ProcessStepStatus::pending: return scheme.outline;
    case ProcessStepStatus::active:
    case ProcessStepStatus::done: return kAmber;
    case ProcessStepStatus::failed: return scheme.error;
    }
    return scheme.outline;
}

bool ProcessTimeline::isSpinning() const { return m_spin.state() == QAbstractAnimation::Running; }

// The spinner runs only while the widget is visible and some step is active. A running animation
// is left alone, so a new list with an active step carries the turn on instead of restarting it.
void ProcessTimeline::updateSpinner() {
    const bool wanted = isVisible() && std::any_of(m_steps.begin(), m_steps.end(), [](const ProcessStepData& s) {
                            return s.status() == ProcessStepStatus::active;
                        });
    if (wanted && m_spin.state() != QAbstractAnimation::Running) m_spin.start();
    if (!wanted && m_spin.state() == QAbstractAnimation::Running) m_spin.stop();
}

void ProcessTimeline::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateSpinner();
}

void ProcessTimeline::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    updateSpinner();
}

void ProcessTimeline::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A new font changes the text heights, so the geometry is asked for again as well; a new
    // palette needs the repaint.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        updateGeometry();
        update();
    }
}

void ProcessTimeline::paintMarker(QPainter& painter, const QRectF& rect, ProcessStepStatus status) const {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QColor color = statusColor(status);
    constexpr double ring = 2.0;
    // A pen is drawn centred on its path, so moving the path in by half its width keeps the ring
    // within the marker: 26 - 2 = 24 across, and 26 with the stroke.
    const QRectF ringRect = rect.adjusted(ring / 2, ring / 2, -ring / 2, -ring / 2);
    switch (status) {
    case ProcessStepStatus::pending:
        painter.setPen(QPen(withOpacity(color, 0.6), ring));
        painter.setBrush(scheme.surface);
        painter.drawEllipse(ringRect);
        break;
    case ProcessStepStatus::active: {
        painter.setPen(QPen(color, ring));
        painter.setBrush(scheme.surface);
        painter.drawEllipse(ringRect);
        // The inset is (26 - 14) / 2 + 2.2 / 2 = 7.1. The path is then 11.8 across, and with its
        // stroke the arc fills 14.
        const double inset = (kMarkerSize - kSpinnerSize) / 2.0 + kSpinnerStroke / 2;
        const QRectF spinner = rect.adjusted(inset, inset, -inset, -inset);
        QPen pen(color, kSpinnerStroke);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const double angle = m_spin.currentValue().toDouble();
        // Qt counts arc angles in sixteenths of a degree, anticlockwise; the minus makes the arc
        // turn clockwise. At 90 degrees the start is -1440, and the span stays 4320.
        painter.drawArc(spinner, int(-angle * 16), int(270 * 16));
        break;
    }
    case ProcessStepStatus::done:
    case ProcessStepStatus::failed: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(rect);
        const double inset = (kMarkerSize - kGlyphSize) / 2.0;
        KitIcons::paint(painter, status == ProcessStepStatus::done ? KitIcon::check : KitIcon::close,
                        rect.adjusted(inset, inset, -inset, -inset), Qt::white);
        break;
    }
    }
}

void ProcessTimeline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const auto rows = layoutRows(width());

    // Connectors first, so the markers cover their ends.
    painter.setPen(QPen(withOpacity(scheme.outlineVariant(), 0.8), 2.0));
    for (int i = 0; i + 1 < rows.size(); ++i) {
        const double x = rows[i].marker.center().x();
        painter.drawLine(QPointF(x, rows[i].marker.bottom()), QPointF(x, rows[i + 1].marker.top()));
    }

    for (int i = 0; i < rows.size(); ++i) {
        // layoutRows appends one row per step in the same order, so one index serves both lists.
        const ProcessStepData& step = m_steps[i];
        const RowGeometry& row = rows[i];
        paintMarker(painter, row.marker, step.status());

        const bool pending = step.status() == ProcessStepStatus::pending;
        painter.setFont(titleFont(step.status()));
        painter.setPen(pending ? withOpacity(scheme.onSurfaceVariant(), 0.7) : scheme.onSurface);
        painter.drawText(row.title, kTextFlags, step.title());
        if (!row.subtitle.isEmpty()) {
            painter.setFont(subtitleFont());
            painter.setPen(withOpacity(scheme.onSurfaceVariant(), pending ? 0.6 : 0.85));
            // A subtitle rectangle that is not empty exists only where layoutRows found a text, so
            // the optional holds a value here.
            painter.drawText(row.subtitle, kTextFlags, *step.subtitle());
        }
    }
}

} // namespace velkaris
