// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "map_tab_view.h"

#include "core/di/provider_watch.h"
#include "core/settings/display_preferences.h"
#include "features/home/presentation/tag_frequency_view.h"
#include "features/interest_graph/presentation/interest_graph_view.h"
#include "features/topic_graph/presentation/topic_graph_view.h"
#include "features/interest_pulse/presentation/interest_pulse_view.h"
#include "features/mindmap/data/map_representation_notifiers.h"
#include "features/mindmap/presentation/mindmap_view.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/graph_reveal.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/subtree_event_filter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace velkaris {

// Switches the map page between its representations by way of providers and not by direct calls. A
// tapped segment writes the choice to mapRepresentationProvider; the watch set up in the
// MapTabView constructor then runs rebuild(), which reads the providers again, replaces the view
// if needed and hands the segment list back to the selector. The selector and the segments
// therefore keep no choice of their own, just the look they were last given. The tags charts sit
// in a wrapper that listens to the mouse events of its children and turns a quick sideways drag
// into a page change.
QString MapTabView::label(MapRepresentation r) {
    switch (r) {
    case MapRepresentation::mindmap:
        return tr("Mind map");
    case MapRepresentation::topics:
        return tr("Topics");
    case MapRepresentation::interest:
        return tr("Interests");
    case MapRepresentation::pulse:
        return tr("Pulse");
    case MapRepresentation::tags:
        return tr("Tags");
    }
    return QString();
}

// These strings are glyph names: a segment keeps the one it was made with and hands it to
// FontIcon::paint. They are not translated, so a language change renews the labels and leaves the
// icons alone.
QString MapTabView::iconName(MapRepresentation r) {
    switch (r) {
    case MapRepresentation::mindmap:
        return QStringLiteral("account_tree");
    case MapRepresentation::topics:
        return QStringLiteral("category");
    case MapRepresentation::interest:
        return QStringLiteral("hub");
    case MapRepresentation::pulse:
        return QStringLiteral("monitor_heart");
    case MapRepresentation::tags:
        return QStringLiteral("bar_chart");
    }
    return QString();
}

// ---- segment ----

MapTabSegmentButton::MapTabSegmentButton(QString iconName, QWidget* parent)
    : QAbstractButton(parent), m_icon(std::move(iconName)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
}

// Called for all segments on each update of the selector, so an unchanged state returns early and
// costs no repaint.
void MapTabSegmentButton::setSelectedLook(bool selected) {
    if (selected == m_selected)
        return;
    m_selected = selected;
    updateGeometry();
    update();
}

// Measured in bold, the weight of the selected look, whatever the present state, so that a segment
// keeps its width when the selection moves and its neighbours stay put. A text 50 wide gives 12 +
// 17 + 6 + 50 + 14 = 99. The height is at least 34: a font 15 high asks for 31 and gets 34, one 20
// high gets 36. The 12, 17 and 6 must match those in paintEvent.
QSize MapTabSegmentButton::sizeHint() const {
    QFont f = font();
    f.setWeight(QFont::Bold);
    const QFontMetrics metrics(f);
    return {12 + 17 + 6 + metrics.horizontalAdvance(text()) + 14, std::max(34, metrics.height() + 16)};
}

void MapTabSegmentButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QColor ink = m_selected ? scheme.onPrimary : scheme.onSurfaceVariant();
    if (m_selected) {
        p.setPen(Qt::NoPen);
        p.setBrush(scheme.primary);
        // The radius is half the inset height, which makes a full pill: at height 34 the shape is
        // 32 high with a radius of 16.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
    } else if (underMouse() || hasFocus()) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(scheme.onSurface, 0.06));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), height() / 2.0 - 1, height() / 2.0 - 1);
    }
    const QRectF iconRect(12, (height() - 17) / 2.0, 17, 17);
    FontIcon::paint(p, m_icon, iconRect, ink);
    QFont f = font();
    f.setWeight(m_selected ? QFont::Bold : QFont::Medium);
    p.setFont(f);
    p.setPen(ink);
    p.drawText(QRectF(12 + 17 + 6, 0, width() - 12 - 17 - 6, height()), Qt::AlignVCenter | Qt::AlignLeft,
               text());
}

// ---- selector ----

MapRepresentationSelector::MapRepresentationSelector(std::function<void(MapRepresentation)> choose,
                                                     QWidget* parent)
    : QFrame(parent), m_choose(std::move(choose)) {
    setObjectName(QStringLiteral("mapRepresentationSelector"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 8);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    // The viewport and the row stay unfilled, because the card is painted by the selector itself
    // behind them and would otherwise be covered.
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_row = new QWidget(m_scroll);
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    m_rowLayout->setSpacing(2);
    m_scroll->setWidget(m_row);
    layout->addWidget(m_scroll);
}

// m_order and m_segments run in parallel: index i in one belongs to index i in the other, and
// segment() and retranslate() rely on it. Segments are made anew only when the list of
// representations differs; a mere change of the shown one just moves the selected look. That also
// keeps the tapped button alive while its own click leads back here.
void MapRepresentationSelector::setRepresentations(const QList<MapRepresentation>& enabled,
                                                   MapRepresentation shown) {
    if (enabled != m_order) {
        // Deleting a widget also takes it out of its layout, so m_rowLayout is empty again before
        // the new segments are added.
        qDeleteAll(m_segments);
        m_segments.clear();
        m_order = enabled;
        for (MapRepresentation r : enabled) {
            auto* segment = new MapTabSegmentButton(MapTabView::iconName(r), m_row);
            segment->setObjectName(QStringLiteral("mapSegment_") + MapRepresentations::name(r));
            connect(segment, &QAbstractButton::clicked, this, [this, r] {
                if (m_choose)
                    m_choose(r);
            });
            m_rowLayout->addWidget(segment);
            m_segments.push_back(segment);
        }
        retranslate();
    }
    for (int i = 0; i < m_order.size(); ++i)
        m_segments[i]->setSelectedLook(m_order[i] == shown);
    updateGeometry();
    adjustSize();
}

MapTabSegmentButton* MapRepresentationSelector::segment(MapRepresentation r) const {
    const qsizetype i = m_order.indexOf(r);
    return i < 0 ? nullptr : m_segments[i];
}

// Built from the row and not from the scroll area, whose own hint is bounded and would cut a long
// row short. The additions are the layout margins: 6 + 6 across, 6 + 8 down.
QSize MapRepresentationSelector::sizeHint() const {
    const QSize row = m_row->sizeHint();
    return {row.width() + 12, row.height() + 14};
}

void MapRepresentationSelector::retranslate() {
    for (int i = 0; i < m_order.size(); ++i)
        m_segments[i]->setText(MapTabView::label(m_order[i]));
    updateGeometry();
}

void MapRepresentationSelector::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        adjustSize();
    }
}

void MapRepresentationSelector::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    // The inset leaves room for the rings below: the outer one is widened by 1 on either side and
    // moved down by 1.6, which fits in the 2 at the sides and the 3 at the bottom. At a height of
    // 48 the card is 44 high, and its radius of 22 rounds the ends fully.
    const QRectF card = QRectF(rect()).adjusted(2, 1, -2, -3);
    const double radius = std::min(22.0, card.height() / 2);
    // A slight elevation: two soft rings under the card.
    for (int i = 2; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 14 * i));
        p.drawRoundedRect(card.translated(0, i * 0.8).adjusted(-i * 0.5, 0, i * 0.5, 0), radius, radius);
    }
    p.setBrush(withOpacity(scheme.surface, 0.88));
    p.drawRoundedRect(card, radius, radius);
}

// ---- tags representation ----

MapTagsRepresentation::MapTagsRepresentation(QWidget* content, std::function<void()> onOpenCloud,
                                             std::function<void()> onOpenList, QWidget* parent)
    : QWidget(parent), m_onOpenCloud(std::move(onOpenCloud)), m_onOpenList(std::move(onOpenList)) {
    setObjectName(QStringLiteral("mapTagsRepresentation"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, MapTabView::kTagsTopPadding, 0, 0);
    // The wrapper becomes the parent of the content, so the content is deleted with it.
    content->setParent(this);
    layout->addWidget(content);
    // The bars are made after the content, and take the release for their
    // taps: every widget below, made now or later, is watched.
    new SubtreeEventFilter(this, this);
}

// Positive velocity is a drag to the right and opens the cloud, negative one to the left and opens
// the list. Anything from -350 to 350 does nothing, so a slow drag or a plain tap leaves the page
// as it is.
void MapTagsRepresentation::dragEnded(double v) {
    // Exactly 350 px/s is not enough.
    if (v > kFlingVelocity) {
        if (m_onOpenCloud)
            m_onOpenCloud();
    } else if (v < -kFlingVelocity) {
        if (m_onOpenList)
            m_onOpenList();
    }
}

// Follows a drag across the widgets below without taking part in it: the events are passed on, so
// the bars still get their taps. Positions are mapped to this widget first, since samples in the
// coordinates of different children would have different origins and give a false velocity.
bool MapTagsRepresentation::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            break;
        m_dragging = true;
        // A new press drops the samples of the drag before, which would otherwise count towards
        // this one's velocity.
        m_velocity.reset();
        m_velocity.add(qint64(e->timestamp()), widget->mapTo(this, e->position().toPoint()));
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
            // Cleared before the callback: a release that a child does not accept climbs to its
            // parent and can pass this filter again, and it must not open a page twice.
            m_dragging = false;
            dragEnded(m_velocity.velocity().x());
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- tab ----

MapTabView::MapTabView(ProviderContainer& container, bool isActive, std::function<void()> onOpenCloud,
                       std::function<void()> onOpenList, QWidget* parent)
    : QWidget(parent), m_container(container), m_active(isActive), m_onOpenCloud(std::move(onOpenCloud)),
      m_onOpenList(std::move(onOpenList)) {
    setObjectName(QStringLiteral("mapTabView"));
    ProviderContainer* c = &m_container;
    // The selector has to exist before rebuild() runs, which fills and places it. Its callback
    // holds the container by pointer, so the container must outlive this widget.
    m_selector = new MapRepresentationSelector(
        [c](MapRepresentation r) { c->read(mapRepresentationProvider)->setRepresentation(r); }, this);
    watchProvider(container, mapRepresentationProvider, this, [this] { rebuild(); });
    watchProvider(container, enabledMapRepresentationsProvider, this, [this] { rebuild(); });
    watchProvider(container, graphAnimationsEnabledProvider, this, [this] { rebuild(); });
    rebuild();
}

QWidget* MapTabView::createView(MapRepresentation r) {
    switch (r) {
    case MapRepresentation::mindmap:
        return new MindmapView(m_container, m_onOpenCloud, m_onOpenList);
    case MapRepresentation::topics:
        return new TopicGraphView(m_container, m_onOpenCloud, m_onOpenList);
    case MapRepresentation::interest:
        return new InterestGraphView(m_container, m_onOpenCloud, m_onOpenList);
    case MapRepresentation::pulse:
        return new InterestPulseView(m_container, m_onOpenCloud, m_onOpenList);
    case MapRepresentation::tags: {
        return new MapTagsRepresentation(new TagFrequencyView(m_container), m_onOpenCloud, m_onOpenList);
    }
    default: {
        auto* placeholder = new QLabel(tr("This view is not available yet."));
        placeholder->setObjectName(QStringLiteral("mapPlaceholder"));
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setWordWrap(true);
        return placeholder;
    }
    }
}

// Brings the page in line with the providers and may be called at any time. The view is replaced
// only when the representation or its animation changes; otherwise it is kept with whatever state
// it has, and just the selector is refreshed.
void MapTabView::rebuild() {
    const MapRepresentationSet enabled = m_container.read(enabledMapRepresentationsProvider)->state();
    const MapRepresentation chosen = m_container.read(mapRepresentationProvider)->state();
    const MapRepresentation shown = resolveMapRepresentation(enabled, chosen);
    if (shown != chosen) {
        // After this frame the stored choice follows what is shown.
        QPointer<MapTabView> self(this);
        QTimer::singleShot(0, this, [self, chosen, shown] {
            if (!self)
                return;
            auto notifier = self->m_container.read(mapRepresentationProvider);
            // The choice may have changed again before this turn; then the newer one stands and is
            // not overwritten.
            if (notifier->state() == chosen)
                notifier->setRepresentation(shown);
        });
    }
    // Only the three graphs are revealed with an animation. Switching animations on or off while
    // pulse or tags is shown leaves this false both times, so their view is kept.
    const bool animate = m_container.read(graphAnimationsEnabledProvider)->state() &&
                         (shown == MapRepresentation::mindmap || shown == MapRepresentation::topics ||
                          shown == MapRepresentation::interest);
    // m_hasView is needed for the first call: m_shown starts as mindmap and m_viewAnimated as
    // false, so with animations off a first mind map would look as if it were already there.
    if (!m_hasView || shown != m_shown || animate != m_viewAnimated) {
        delete m_view;
        QWidget* view = createView(shown);
        // A new reveal for every representation shown.
        m_view = animate ? new GraphReveal(view, this) : view;
        m_view->setParent(this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        m_view->show();
        m_shown = shown;
        m_hasView = true;
        m_viewAnimated = animate;
    }
    const QList<MapRepresentation> ordered = enabledMapRepresentationsInOrder(enabled);
    m_selector->setRepresentations(ordered, shown);
    m_selector->setVisible(ordered.size() >= 2);
    // A view just created lies on top of its older siblings and would cover the selector.
    m_selector->raise();
    placeLayers();
}

// The view fills the page and the selector floats over it, centred. With a hint of 300, a page 400
// wide puts it at x = 50; a page 200 wide narrows it to 184 at x = 8, and its row is then cut off
// by the scroll area. The inner maximum keeps the width from going negative on a very narrow page.
void MapTabView::placeLayers() {
    if (m_view)
        m_view->setGeometry(rect());
    const QSize hint = m_selector->sizeHint();
    const int w = std::min(hint.width(), std::max(0, width() - 16));
    m_selector->setGeometry((width() - w) / 2, kSelectorTop, w, hint.height());
}

void MapTabView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeLayers();
}

} // namespace velkaris
