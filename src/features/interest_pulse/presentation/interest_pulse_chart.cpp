// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "interest_pulse_chart.h"

#include "features/interest_pulse/domain/interest_pulse_builder.h"
#include "interest_pulse_grid.h"
#include "interest_pulse_labels.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/widgets/font_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velkaris {

namespace {
// Each area scrolls along one axis only: the bar of the other axis is switched off, so the caller
// has to give the area enough room in that direction. The content is not resized with the
// viewport, which is why relayout() sets sizes explicitly.
QScrollArea* interestPulseScrollArea(QWidget* parent, bool horizontal) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(false);
    area->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    area->viewport()->setAutoFillBackground(false);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return area;
}
} // namespace

// Builds the widget trees for both orientations once and leaves them without content until
// setData() runs relayout(). That method then fills and sizes only the tree that fits the current
// orientation.
InterestPulseChart::InterestPulseChart(std::function<void()> onOpenCloud, std::function<void()> onOpenList,
                                       QWidget* parent)
    : QWidget(parent), m_onOpenCloud(std::move(onOpenCloud)), m_onOpenList(std::move(onOpenList)) {
    setObjectName(QStringLiteral("interestPulseChart"));
    m_entrance.setStartValue(0.0);
    m_entrance.setEndValue(1.0);
    m_entrance.setDuration(kEntranceMs);
    // The animation only asks for repaints. The grids get each cell's state through
    // cellProgress(), which reads the animation's current value.
    connect(&m_entrance, &QVariantAnimation::valueChanged, this, [this] {
        m_wideGrid->update();
        m_tallGrid->update();
    });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* stackHost = new QWidget(this);
    m_stack = new QStackedLayout(stackHost);
    outer->addWidget(stackHost, 1);

    // Landscape: the tag column beside the header and grid, which scroll
    // sideways; both scroll down together when every tag is shown.
    m_wideOuter = interestPulseScrollArea(stackHost, false);
    // Created without a parent, because setWidget() below hands it to the scroll area, which then
    // owns it. The same goes for the grids and the tag strip.
    auto* wideInner = new QWidget;
    auto* wideRow = new QHBoxLayout(wideInner);
    m_wideRow = wideRow;
    // A little room before the dots, as the chips below have.
    wideRow->setContentsMargins(kWideInset, 0, 0, 8);
    wideRow->setSpacing(0);
    m_rowLabels = new InterestPulseLabels(InterestPulseLabels::Kind::rowColumn, wideInner);
    wideRow->addWidget(m_rowLabels, 0, Qt::AlignTop);
    m_wideScroll = interestPulseScrollArea(wideInner, true);
    m_wideScroll->setObjectName(QStringLiteral("interestPulseMainScroll"));
    m_wideGrid = new InterestPulseGrid(false);
    m_wideScroll->setWidget(m_wideGrid);
    wideRow->addWidget(m_wideScroll, 0, Qt::AlignTop);
    // What the chart leaves of the width stays after it (the margin before
    // the labels centres it).
    wideRow->addStretch(1);
    m_wideOuter->setWidget(wideInner);
    m_stack->addWidget(m_wideOuter);

    // Portrait: the tag strip over the axis column and the grid; time
    // scrolls down, the tags sideways when every tag is shown.
    m_tall = new QWidget(stackHost);
    auto* tallColumn = new QVBoxLayout(m_tall);
    tallColumn->setContentsMargins(0, 0, 0, 0);
    tallColumn->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    m_corner = new QWidget(m_tall);
    // The same 46 pixels are taken off the width in tagFit() and relayout(), so the three places
    // have to change together.
    m_corner->setFixedWidth(46);
    top->addWidget(m_corner);
    m_stripScroll = interestPulseScrollArea(m_tall, true);
    // The strip shows no bar of its own; syncHorizontal() keeps it level with the grid below,
    // which carries the bar.
    m_stripScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip = new InterestPulseLabels(InterestPulseLabels::Kind::rotatedStrip);
    m_stripScroll->setWidget(m_strip);
    top->addWidget(m_stripScroll, 1);
    tallColumn->addLayout(top);
    m_tallScroll = interestPulseScrollArea(m_tall, false);
    m_tallScroll->setObjectName(QStringLiteral("interestPulseMainScroll"));
    auto* tallInner = new QWidget;
    auto* tallRow = new QHBoxLayout(tallInner);
    tallRow->setContentsMargins(0, 0, 0, 0);
    tallRow->setSpacing(0);
    m_axis = new InterestPulseLabels(InterestPulseLabels::Kind::axisColumn, tallInner);
    tallRow->addWidget(m_axis, 0, Qt::AlignTop);
    m_gridScroll = interestPulseScrollArea(tallInner, true);
    m_tallGrid = new InterestPulseGrid(true);
    m_gridScroll->setWidget(m_tallGrid);
    tallRow->addWidget(m_gridScroll, 1, Qt::AlignTop);
    m_tallScroll->setWidget(tallInner);
    tallColumn->addWidget(m_tallScroll, 1);
    m_stack->addWidget(m_tall);

    for (InterestPulseGrid* grid : {m_wideGrid, m_tallGrid}) {
        grid->setProgress([this](int index) { return cellProgress(index); });
        // The row index counts the grid's own visible rows, not m_data.rows, which can be longer
        // and would give another tag. The signal therefore carries the row itself.
        connect(grid, &InterestPulseGrid::cellTapped, this, [this, grid](int row, int bucket) {
            if (row >= 0 && row < grid->rows().size())
                Q_EMIT cellTapped(grid->rows()[row], bucket);
        });
    }
    connect(m_stripScroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { syncHorizontal(m_stripScroll, m_gridScroll); });
    connect(m_gridScroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { syncHorizontal(m_gridScroll, m_stripScroll); });

    m_toggle = new QPushButton(this);
    m_toggle->setObjectName(QStringLiteral("interestPulseToggle"));
    m_toggle->setFlat(true);
    m_toggle->setFixedHeight(kButtonHeight);
    m_toggle->setCursor(Qt::PointingHandCursor);
    connect(m_toggle, &QPushButton::clicked, this, [this] {
        m_showAll = !m_showAll;
        // Another set of tags starts from its first column, so an offset from the longer list is
        // not carried over.
        m_stripScroll->horizontalScrollBar()->setValue(0);
        m_gridScroll->horizontalScrollBar()->setValue(0);
        relayout();
    });
    m_toggleRow = new QHBoxLayout;
    m_toggleRow->setContentsMargins(0, 0, 0, 0);
    m_toggleRow->addWidget(m_toggle);
    m_toggleRow->addStretch(1);
    outer->addLayout(m_toggleRow);
    m_toggle->hide();

    // Flings are watched over the whole chart.
    for (QWidget* w : findChildren<QWidget*>())
        w->installEventFilter(this);
    // The loop above reaches only the children that exist by now, so it has to stay after the
    // building of both trees; a widget added later needs the filter installed separately.
    // findChildren() leaves out the chart itself, hence this extra call.
    installEventFilter(this);
}

InterestPulseGrid* InterestPulseChart::grid() const {
    return m_portrait ? m_tallGrid : m_wideGrid;
}

QScrollArea* InterestPulseChart::mainScroll() const {
    return m_portrait ? m_tallScroll : m_wideScroll;
}

// Returns one label per bucket so that positions match the bucket starts. Two-day buckets starting
// on 28 January, 30 January and 1 February give "28.1.", "30." and "1.2.".
QStringList InterestPulseChart::axisLabels(const InterestPulseData& data, const QLocale& locale) {
    QStringList labels;
    for (int i = 0; i < data.bucketStarts.size(); ++i) {
        const QDate d = data.bucketStarts[i];
        // The first bucket counts as opening a month, so the axis begins with a month even when
        // the window starts in the middle of one.
        const bool opensMonth = i == 0 || d.month() != data.bucketStarts[i - 1].month();
        switch (data.unit) {
        case PulseBucketUnit::day:
            labels << (opensMonth ? QStringLiteral("%1.%2.").arg(d.day()).arg(d.month())
                                  : QStringLiteral("%1.").arg(d.day()));
            break;
        case PulseBucketUnit::week:
            // Weeks inside a month get an empty string rather than no entry, which would shift the
            // later labels.
            labels << (opensMonth ? EntryDateLabels::formatDate(locale, d, "MMM") : QString());
            break;
        case PulseBucketUnit::month:
            labels << EntryDateLabels::formatDate(locale, d, "MMM");
            break;
        }
    }
    return labels;
}

// Counts the tags that fit: columns across the width in portrait, rows under the header in
// landscape. `reserve` takes off the toggle's height and so matters only in landscape, as the
// button costs no width. The result lies between 1 and the row count, and is 1 without rows, where
// the raised `rows` keeps the clamp's bounds in order.
int InterestPulseChart::tagFit(const QSize& size, bool portrait, bool reserve) const {
    const int rows = std::max(1, int(m_data.rows.size()));
    int fit =
        portrait
            ? int(std::floor((size.width() - 46) / double(InterestPulseGrid::kPitch)))
            : int(std::floor((size.height() - InterestPulseGrid::kHeader - (reserve ? kButtonHeight : 0)) /
                             double(InterestPulseGrid::kPitch)));
    return std::clamp(fit, 1, rows);
}

// Progress of one cell from 0 to 1. A cell with delay d waits for 0.6 * d of the entrance and then
// grows over 0.4 of it: with d = 0.5 it starts at 0.3, is half done at 0.5 and complete at 0.7.
// Delays stay below 1, so every cell is complete when the entrance ends.
double InterestPulseChart::cellProgress(int index) const {
    if (!m_animate || m_cellDelays.empty())
        return 1;
    // Cells 128 apart share a delay, so the table need not grow with the grid. The index must not
    // be negative.
    const double d = m_cellDelays[std::size_t(index % 128)];
    return std::clamp((m_entrance.currentValue().toDouble() - 0.6 * d) / 0.4, 0.0, 1.0);
}

// Draws new delays and plays the entrance from its start, or jumps to its end when animation is
// off. Called by relayout() when the shape of the chart changes.
void InterestPulseChart::restartEntrance() {
    std::uniform_real_distribution<double> delay(0.0, 1.0);
    m_cellDelays.resize(128);
    for (double& d : m_cellDelays)
        d = delay(m_random);
    m_entrance.stop();
    if (m_animate) {
        ++m_entranceStarts;
        m_entrance.start();
    } else {
        m_entrance.setCurrentTime(kEntranceMs);
    }
    m_wideGrid->update();
    m_tallGrid->update();
}

// Freezes the entrance at a given time, limited to its duration. It shows only while m_animate is
// set, since cellProgress() otherwise returns 1 whatever the time.
void InterestPulseChart::seekEntrance(int ms) {
    m_entrance.stop();
    m_entrance.setCurrentTime(std::clamp(ms, 0, kEntranceMs));
    m_wideGrid->update();
    m_tallGrid->update();
}

// Takes over the data and lays the chart out again. Whether the entrance replays is decided in
// relayout(), where a change of `animate` counts as a change of shape.
void InterestPulseChart::setData(const InterestPulseData& data, bool animate) {
    m_data = data;
    m_animate = animate;
    m_hasData = true;
    relayout();
}

// Derives everything visible from the data, the size, the orientation and m_showAll: which tags
// appear, the label sizes, the scroll ranges and the toggle. It runs on new data, on a resize, on
// a language change and on a click on the toggle, and does nothing before the first setData().
void InterestPulseChart::relayout() {
    if (!m_hasData)
        return;
    const QSize area = size();
    // The window's shape decides, not the chart's own, and a square window counts as portrait.
    const bool portrait = window() && window()->width() <= window()->height();
    const QString entranceKey = QStringLiteral("%1/%2/%3/%4")
                                    .arg(portrait)
                                    .arg(int(m_data.unit))
                                    .arg(m_data.bucketStarts.size())
                                    .arg(m_animate);
    // New counts alone keep the picture; another shape replays the entrance.
    if (entranceKey != m_entranceKey) {
        m_entranceKey = entranceKey;
        m_portrait = portrait;
        restartEntrance();
    }
    m_portrait = portrait;
    const int rowCount = int(m_data.rows.size());
    // Measured first without the toggle, because the button appears only when some tag does not
    // fit. Reserving its height at once could hide a tag that fits exactly. When tags do overflow,
    // the second measurement makes room for the button.
    int fit = tagFit(area, portrait, false);
    m_overflow = fit < rowCount;
    if (m_overflow)
        fit = tagFit(area, portrait, true);
    m_visible = (m_showAll || fit >= rowCount) ? m_data.rows
                                               : InterestPulseBuilder::takeVisibleRows(m_data.rows, fit);
    // m_showAll outlives a resize, so in a window that has grown enough for every tag it alone
    // must not bring back the scrolling.
    const bool rowsScroll = m_showAll && m_overflow;
    // The interface language's month names (the default locale follows it).
    const QStringList labels = axisLabels(m_data, QLocale());
    const int buckets = int(m_data.bucketStarts.size());
    const int pitch = InterestPulseGrid::kPitch;

    if (!portrait) {
        m_stack->setCurrentWidget(m_wideOuter);
        QFontMetricsF metrics(m_rowLabels->labelFont());
        double longest = 0;
        for (const InterestPulseRow& r : m_visible)
            longest = std::max(longest, metrics.horizontalAdvance(r.tag));
        // The label column may take what is left after 130 pixels, but never more than 280. At a
        // width of 360 the limit is 230, so a longest tag of 300 gets 230 rather than 322. The
        // floor of 88 keeps the limit from dropping below the lower bound of the next clamp.
        const double limit = std::clamp(area.width() - 130.0, 88.0, 280.0);
        const int labelWidth = int(std::ceil(std::clamp(longest + 22, 88.0, limit)));
        const int height = InterestPulseGrid::kHeader + int(m_visible.size()) * pitch;
        m_rowLabels->setRows(m_visible, labelWidth, height);
        m_wideGrid->setContent(m_visible, m_data.maxCount, buckets, labels, true);
        // The height always includes the bar's, so a bar that appears does not cover the last row.
        m_wideScroll->setFixedHeight(height + m_wideScroll->horizontalScrollBar()->sizeHint().height());
        // The cells keep their size: a chart narrower than the page (few
        // buckets in a wide window) stands in the middle of it rather than
        // in its left corner; a wider one scrolls beside the labels.
        const int room = std::max(0, area.width() - labelWidth - kWideInset);
        const int gridWidth = buckets * pitch + kGridEndRoom;
        const int scrollWidth = std::min(room, gridWidth);
        // With room for 800 pixels and a grid of 500, the left margin grows by 150. With room for
        // 300 the scroll area is 300 wide, nothing is added and the grid scrolls.
        m_wideRow->setContentsMargins(kWideInset + (room - scrollWidth) / 2, 0, 0, 8);
        // The tags' toggle moves along with the labels above it.
        m_toggleRow->setContentsMargins((room - scrollWidth) / 2, 0, 0, 0);
        m_wideScroll->setFixedWidth(scrollWidth);
        // The 8 matches the bottom margin of the row's layout.
        m_wideOuter->widget()->setFixedSize(
            area.width(), height + 8 + m_wideScroll->horizontalScrollBar()->sizeHint().height());
        m_wideOuter->setVerticalScrollBarPolicy(rowsScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    } else {
        m_stack->setCurrentWidget(m_tall);
        // Clears the centring margin that the landscape branch may have left.
        m_toggleRow->setContentsMargins(0, 0, 0, 0);
        const int h = area.height() - (m_overflow ? kButtonHeight : 0);
        QFontMetricsF metrics(m_strip->labelFont());
        double longest = 0;
        for (const InterestPulseRow& r : m_visible)
            longest = std::max(longest, metrics.horizontalAdvance(r.tag));
        // Long tags may take up to 42 % of the height, within 56 to 170: a height of 300 allows
        // 126, while 500 would give 210 and is held at 170.
        const double most = std::clamp(h * 0.42, 56.0, 170.0);
        const int stripHeight = int(std::ceil(std::clamp(longest + 24, 56.0, most)));
        const int stripWidth = int(m_visible.size()) * pitch;
        m_strip->setRows(m_visible, stripWidth, stripHeight);
        m_stripScroll->setFixedHeight(stripHeight);
        // The corner is as high as the strip, so the axis column and the grid start at the same
        // height below them.
        m_corner->setFixedHeight(stripHeight);
        m_axis->setAxis(labels);
        m_tallGrid->setContent(m_visible, m_data.maxCount, buckets, labels, false);
        const int gridViewWidth = std::max(0, area.width() - 46);
        // Every tag shown and more than fit: the grid scrolls sideways (and
        // the tag strip with it) under a scroll bar of its own.
        const int bar = rowsScroll ? m_gridScroll->horizontalScrollBar()->sizeHint().height() : 0;
        // Always on rather than as needed, because the bar's height is already part of the fixed
        // size set next.
        m_gridScroll->setHorizontalScrollBarPolicy(rowsScroll ? Qt::ScrollBarAlwaysOn
                                                              : Qt::ScrollBarAlwaysOff);
        // High enough for all buckets, so this area moves only sideways; scrolling through time is
        // left to m_tallScroll around it.
        m_gridScroll->setFixedSize(gridViewWidth, buckets * pitch + 8 + bar);
        m_tallScroll->widget()->setFixedSize(area.width(), buckets * pitch + 8 + bar);
    }
    // Depends on the overflow and not on m_showAll, so the button stays available for folding the
    // list again.
    m_toggle->setVisible(m_overflow);
    // Has to follow the choice of m_visible, whose size appears in the button's text.
    retranslate();

    // The newest bucket comes into view when the shape of the axis changes.
    const QString scrollKey =
        QStringLiteral("%1/%2/%3").arg(portrait).arg(int(m_data.unit)).arg(m_data.bucketStarts.size());
    if (scrollKey != m_scrollKey) {
        m_scrollKey = scrollKey;
        QPointer<InterestPulseChart> self(this);
        // Put off to the next turn of the event loop, when the new sizes have reached the scroll
        // bars; until then maximum() may still belong to the old layout. The orientation is read
        // again when the timer fires.
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->isVisible())
                return;
            QScrollBar* bar = self->m_portrait ? self->m_tallScroll->verticalScrollBar()
                                               : self->m_wideScroll->horizontalScrollBar();
            bar->setValue(bar->maximum());
        });
    }
}

// Renews the toggle's icon and text from m_showAll and the row counts; with 7 of 20 tags visible
// the text ends in "(7/20)".
void InterestPulseChart::retranslate() {
    QPixmap icon(36, 36);
    // 36 pixels at ratio 2 make an 18 by 18 drawing area, hence the rectangle below. The ratio has
    // to be set before the painter opens.
    icon.setDevicePixelRatio(2);
    icon.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixmap is handed to the icon.
        QPainter p(&icon);
        FontIcon::paint(p, m_showAll ? QStringLiteral("unfold_less") : QStringLiteral("unfold_more"),
                        QRectF(0, 0, 18, 18), palette().color(QPalette::ButtonText));
    }
    m_toggle->setIcon(QIcon(icon));
    m_toggle->setIconSize(QSize(18, 18));
    m_toggle->setText(m_showAll ? tr("Show fewer tags")
                                : tr("Show more tags (%1/%2)").arg(m_visible.size()).arg(m_data.rows.size()));
}

// Copies the offset of one scroll area to the other. setValue() makes the target emit
// valueChanged, which calls this again with the roles swapped, and m_syncing stops that echo.
// Without it, a source at 50 and a target that ends at 30 would pull the source back to 30.
void InterestPulseChart::syncHorizontal(QScrollArea* source, QScrollArea* target) {
    if (m_syncing)
        return;
    QScrollBar* from = source->horizontalScrollBar();
    QScrollBar* to = target->horizontalScrollBar();
    if (std::abs(from->value() - to->value()) < 1)
        return;
    m_syncing = true;
    to->setValue(std::clamp(from->value(), 0, to->maximum()));
    m_syncing = false;
}

void InterestPulseChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void InterestPulseChart::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A full layout rather than retranslate() alone, since the axis labels contain month names;
    // relayout() calls retranslate() itself.
    if (event->type() == QEvent::LanguageChange)
        relayout();
}

// `v` is the horizontal speed at release: a fling to the right opens the cloud, one to the left
// the list. Either callback may be empty.
void InterestPulseChart::flingEnded(double v) {
    // Only the portrait chart pages; exactly 350 px/s is not enough.
    if (!m_portrait)
        return;
    if (v > kFlingVelocity) {
        if (m_onOpenCloud)
            m_onOpenCloud();
    } else if (v < -kFlingVelocity) {
        if (m_onOpenList)
            m_onOpenList();
    }
}

// Follows left-button drags over the chart and its children without consuming an event, so taps
// and scrolling go on as usual. Positions are mapped to the chart's coordinates, because the
// watched widgets each report their own.
bool InterestPulseChart::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            m_dragging = true;
            // Samples of an earlier drag would distort the speed of this one.
            m_velocity.reset();
            m_velocity.add(qint64(e->timestamp()), widget->mapTo(this, e->position().toPoint()));
        }
        break;
    }
    case QEvent::MouseMove:
        if (m_dragging) {
            auto* e = static_cast<QMouseEvent*>(event);
            m_velocity.add(qint64(e->timestamp()), widget->mapTo(this, e->position().toPoint()));
        }
        break;
    case QEvent::MouseButtonRelease:
        if (m_dragging) {
            auto* e = static_cast<QMouseEvent*>(event);
            m_velocity.add(qint64(e->timestamp()), widget->mapTo(this, e->position().toPoint()));
            // Cleared before the fling is reported. A release that a child ignores goes on to its
            // parent, which is watched too, and would otherwise count a second time.
            m_dragging = false;
            flingEnded(m_velocity.velocity().x());
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace velkaris
