// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "home_view_switcher.h"

#include "features/home/presentation/home_icons.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <cmath>

namespace velkaris {

namespace home_view_switcher_detail {

// Draws the four home views as one custom-painted control and reports which one is clicked. Axis
// and compactness select one of three forms, and the size hint, the entry rectangles and the
// painting all derive from that form. entryRect is the shared geometry: painting, clicks and
// tooltips use it, so a layout change made there reaches all of them. A click only calls the
// callback; the selection moves when the owner answers with setCurrent, which in the tab form also
// starts the slide.
constexpr int kHeading = 22;
constexpr int kBoxPad = 6;
constexpr int kTileHeight = 40;
constexpr int kTileGap = 2;
constexpr int kIconHeight = 36;
constexpr int kIconGap = 4;
constexpr int kTabHeight = 44;
constexpr int kSlideMs = 160;

} // namespace home_view_switcher_detail

namespace hvs = home_view_switcher_detail;

HomeViewSwitcher::HomeViewSwitcher(HomeView current, std::function<void(HomeView)> onSelected, Qt::Orientation axis,
                                   bool compact, bool showSectionLabel, QWidget* parent)
    : QWidget(parent), m_current(current), m_onSelected(std::move(onSelected)), m_axis(axis), m_compact(compact),
      m_showSectionLabel(showSectionLabel), m_slidePos(HomeViews::pageIndex(current)) {
    setObjectName(QStringLiteral("homeViewSwitcher"));
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
    m_slide.setDuration(hvs::kSlideMs);
    m_slide.setEasingCurve(QEasingCurve::OutCubic);
    // m_slidePos counts in page indices, not pixels: 1.5 is halfway between the second and the
    // third tab. A resize during a slide therefore needs no correction.
    connect(&m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_slidePos = v.toDouble();
        update();
    });
    // The height is fixed in each form. The policy follows the form the switcher is created with;
    // setForm does not change it.
    setSizePolicy(form() == Form::tiles ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Looked up again at each paint and tooltip, never stored, so a language change needs no more than
// a repaint.
QString HomeViewSwitcher::label(HomeView view) {
    switch (view) {
    case HomeView::board: return tr("Topics");
    case HomeView::cloud: return tr("Cloud");
    case HomeView::mindmap: return tr("Graphs");
    case HomeView::list: return tr("List");
    }
    return {};
}

QString HomeViewSwitcher::iconName(HomeView view) {
    switch (view) {
    case HomeView::board: return HomeIcons::pick({"dashboard"});
    case HomeView::cloud: return HomeIcons::pick({"cloud_queue", "cloud"});
    case HomeView::mindmap: return HomeIcons::pick({"account_tree"});
    case HomeView::list: return HomeIcons::pick({"view_list"});
    }
    return {};
}

// A vertical axis gives tiles whatever the compact flag says; the flag only decides between icons
// and tabs on a horizontal axis.
HomeViewSwitcher::Form HomeViewSwitcher::form() const {
    if (m_axis == Qt::Vertical) return Form::tiles;
    return m_compact ? Form::icons : Form::tabs;
}

void HomeViewSwitcher::setForm(Qt::Orientation axis, bool compact) {
    if (axis == m_axis && compact == m_compact) return;
    m_axis = axis;
    m_compact = compact;
    // The size hint depends on the form, so the parent layout has to ask again: with the heading
    // shown, tiles need a height of 200 and icons 70.
    updateGeometry();
    update();
}

// Does not call m_onSelected, so the owner can call this in answer to a click without starting a
// loop.
void HomeViewSwitcher::setCurrent(HomeView view) {
    if (view == m_current) return;
    m_current = view;
    m_slide.stop();
    if (form() == Form::tabs && isVisible()) {
        // Starts from where a stopped slide had got to, so a quick second choice moves on from
        // there instead of jumping.
        m_slide.setStartValue(m_slidePos);
        m_slide.setEndValue(double(HomeViews::pageIndex(view)));
        m_slide.start();
    } else {
        // The other forms do not draw the slide, but the position is kept in step so that a later
        // change to tabs finds it on the current view.
        m_slidePos = HomeViews::pageIndex(view);
    }
    update();
}

int HomeViewSwitcher::headingHeight() const {
    return (m_showSectionLabel && form() != Form::tabs) ? hvs::kHeading : 0;
}

// The area below the heading strip, or the whole widget when there is no heading.
QRect HomeViewSwitcher::boxRect() const { return rect().adjusted(0, headingHeight(), 0, 0); }

QSize HomeViewSwitcher::sizeHint() const {
    switch (form()) {
    // Four tiles and the three gaps between them: 22 + 2 * 6 + 4 * 40 + 3 * 2 = 200 with the
    // heading. The width of 228 is what a 260 wide sidebar leaves between its margins of 16.
    case Form::tiles: return {228, headingHeight() + 2 * hvs::kBoxPad + 4 * hvs::kTileHeight + 3 * hvs::kTileGap};
    case Form::icons: return {228, headingHeight() + 2 * hvs::kBoxPad + hvs::kIconHeight};
    case Form::tabs: return {360, hvs::kTabHeight};
    }
    return {};
}

// The minimum height equals the hint, because entry heights are constants in tiles and icons and
// would not shrink with the widget.
QSize HomeViewSwitcher::minimumSizeHint() const { return {120, sizeHint().height()}; }

// The page index gives the place in the row or column, so the entries stand in the order of the
// pager's pages.
QRect HomeViewSwitcher::entryRect(HomeView view) const {
    const int i = HomeViews::pageIndex(view);
    const QRect box = boxRect();
    switch (form()) {
    case Form::tiles: {
        const QRect inner = box.adjusted(hvs::kBoxPad, hvs::kBoxPad, -hvs::kBoxPad, -hvs::kBoxPad);
        // With the heading, the tile at index 2 starts at 22 + 6 + 2 * 42 = 112.
        return {inner.left(), inner.top() + i * (hvs::kTileHeight + hvs::kTileGap), inner.width(), hvs::kTileHeight};
    }
    case Form::icons: {
        const QRect inner = box.adjusted(hvs::kBoxPad, hvs::kBoxPad, -hvs::kBoxPad, -hvs::kBoxPad);
        const double w = (inner.width() - 3 * hvs::kIconGap) / 4.0;
        // Rounded from the exact position, so that errors do not add up along the row. At a width
        // of 228, w is (216 - 12) / 4 = 51 and the entries start at 6, 61, 116 and 171; the last
        // ends at 222, 6 before the edge.
        const int x = inner.left() + int(std::lround(i * (w + hvs::kIconGap)));
        return {x, inner.top(), int(std::lround(w)), hvs::kIconHeight};
    }
    case Form::tabs: {
        const QRect inner = box.adjusted(6, 4, -6, 0);
        const double w = inner.width() / 4.0;
        // At a width of 360 the inner width is 348, each tab is 87 wide and they start at 6, 93,
        // 180 and 267.
        return {inner.left() + int(std::lround(i * w)), inner.top(), int(std::lround(w)), inner.height()};
    }
    }
    return {};
}

void HomeViewSwitcher::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QColor muted = scheme.onSurfaceVariant();
    const Form f = form();

    if (headingHeight() > 0) {
        QFont heading = kitFont(KitTextRole::labelSmall, font());
        heading.setWeight(QFont::DemiBold);
        heading.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        p.setFont(heading);
        p.setPen(muted);
        p.drawText(QRect(4, 0, width() - 8, hvs::kHeading - 4), Qt::AlignLeft | Qt::AlignVCenter, tr("Views"));
    }

    if (f == Form::tiles || f == Form::icons) {
        // Inset by half a pixel, so that the border of width 1 covers whole pixels instead of
        // being smeared over two by the antialiasing.
        const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(scheme.outlineVariant(), 1));
        p.setBrush(withOpacity(scheme.highestContainerOrSurface(), 0.35));
        p.drawRoundedRect(box, 12, 12);
    }

    if (f == Form::tabs) {
        // The band, and the line along its bottom that the selected tab breaks.
        const QRectF band = QRectF(rect()).adjusted(0, 0, 0, -1);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(scheme.highestContainerOrSurface(), 0.55));
        p.drawRect(band);
        p.setPen(QPen(scheme.outlineVariant(), 1));
        p.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
        // The selected tab slides between positions.
        const QRect first = entryRect(HomeView::board);
        const double w = first.width();
        // At a width of 360 and a position of 1.5 the tab's left edge is at 6 + 1.5 * 87 = 136.5.
        // The extra pixel of height takes its feet past the widget's lower edge.
        const QRectF sel(first.left() + m_slidePos * w, first.top(), w, first.height() + 1);
        QPainterPath path;
        const double r = 10;
        path.moveTo(sel.left(), sel.bottom());
        path.lineTo(sel.left(), sel.top() + r);
        path.quadTo(sel.left(), sel.top(), sel.left() + r, sel.top());
        path.lineTo(sel.right() - r, sel.top());
        path.quadTo(sel.right(), sel.top(), sel.right(), sel.top() + r);
        path.lineTo(sel.right(), sel.bottom());
        p.setPen(Qt::NoPen);
        p.setBrush(scheme.surface);
        p.drawPath(path);
        p.setPen(QPen(scheme.outlineVariant(), 1));
        p.setBrush(Qt::NoBrush);
        // The path is left open at the bottom: filling closes it by itself, while this outline
        // draws only the sides and the rounded top.
        p.drawPath(path);
        // Close the gap under the selected tab.
        p.setPen(QPen(scheme.surface, 2));
        // Drawn last, over the border line, and one pixel short at both ends to spare the tab's
        // side lines.
        p.drawLine(QPointF(sel.left() + 1, height() - 0.5), QPointF(sel.right() - 1, height() - 0.5));
    }

    for (HomeView v : HomeViews::kAll) {
        const QRect r = entryRect(v);
        // Text and icon change to the new selection at once, even while the tab behind them is
        // still sliding.
        const bool selected = v == m_current;
        const QString icon = iconName(v);
        switch (f) {
        case Form::tiles: {
            if (selected) {
                p.setPen(Qt::NoPen);
                p.setBrush(scheme.primary);
                p.drawRoundedRect(QRectF(r), 9, 9);
            }
            const QColor fg = selected ? scheme.onPrimary : scheme.onSurface;
            // QRect::center() rounds down for even sizes, hence the + 1: in a tile from 28 to 68
            // it gives 47, and the icon runs from 38 to 58 with 10 free on both sides.
            FontIcon::paint(p, icon, QRectF(r.left() + 12, r.center().y() - 10 + 1, 20, 20), fg);
            QFont f2 = kitFont(KitTextRole::bodyMedium, font());
            f2.setWeight(selected ? QFont::DemiBold : QFont::Medium);
            p.setFont(f2);
            p.setPen(fg);
            // The text starts at 44, after the icon and a gap of 12, and ends 8 before the edge;
            // the elision width of r.width() - 52 is exactly that room.
            p.drawText(r.adjusted(44, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       QFontMetrics(f2).elidedText(label(v), Qt::ElideRight, r.width() - 52));
            break;
        }
        case Form::icons: {
            p.setPen(Qt::NoPen);
            p.setBrush(selected ? scheme.primary : withOpacity(scheme.highestContainerOrSurface(), 0.8));
            p.drawRoundedRect(QRectF(r), 9, 9);
            FontIcon::paint(p, icon, QRectF(r.center().x() - 10 + 1, r.center().y() - 10 + 1, 20, 20),
                            selected ? scheme.onPrimary : muted);
            break;
        }
        case Form::tabs: {
            const QColor fg = selected ? scheme.onSurface : muted;
            QFont f2 = kitFont(KitTextRole::bodySmall, font());
            f2.setWeight(selected ? QFont::DemiBold : QFont::Medium);
            const QFontMetrics fm(f2);
            const int iconSize = 17;
            const int gap = 6;
            // A tab of 87 leaves 87 - 16 - 17 - 6 = 48 for the text. In a very narrow tab this
            // goes negative, which the max below turns into 0.
            const int room = r.width() - 16 - iconSize - gap;
            const QString text = fm.elidedText(label(v), Qt::ElideRight, std::max(0, room));
            const int total = iconSize + gap + fm.horizontalAdvance(text);
            // Centres icon, gap and text as one group, which is why the text is shortened before
            // its width is measured.
            const int x = r.center().x() - total / 2;
            FontIcon::paint(p, icon, QRectF(x, r.center().y() - iconSize / 2.0 + 1, iconSize, iconSize), fg);
            p.setFont(f2);
            p.setPen(fg);
            // The rectangle reaches beyond the tab, but the text is left-aligned and already cut
            // to the room, so it stays inside.
            p.drawText(QRect(x + iconSize + gap, r.top(), r.width(), r.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       text);
            break;
        }
        }
    }
}

void HomeViewSwitcher::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    for (HomeView v : HomeViews::kAll) {
        // A release on the heading, the padding or a gap matches no entry and does nothing.
        if (entryRect(v).contains(event->position().toPoint())) {
            if (m_onSelected) m_onSelected(v);
            return;
        }
    }
}

bool HomeViewSwitcher::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (HomeView v : HomeViews::kAll) {
            if (entryRect(v).contains(help->pos())) {
                // Names the view in each form, which matters most for icons, where no text is
                // painted. Passing the entry's rectangle makes the tooltip go away once the
                // pointer leaves it.
                QToolTip::showText(help->globalPos(), label(v), this, entryRect(v));
                return true;
            }
        }
        QToolTip::hideText();
        // Ignoring the event while returning true lets Qt offer the tooltip request to the parent
        // widget.
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

void HomeViewSwitcher::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Colours and texts are fetched while painting and the sizes depend on neither, so no new
    // layout is needed.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) update();
}

} // namespace velkaris
