// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "velkaris_menu_items.h"

#include "core/di/provider_watch.h"
#include "core/router/app_router.h"
#include "core/security/developer_mode.h"
#include "features/birthdays/data/birthday_providers.h"
#include "features/email/data/email_import_providers.h"
#include "features/todo/data/todo_providers.h"
#include "features/trash/data/trash_providers.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeySequence>
#include <QPainter>
#include <QVBoxLayout>

namespace velkaris {

namespace velkaris_menu_items_detail {

// Turns the state of several providers into a column of clickable menu rows and dividers. A
// watched change calls rebuild, which reads a fresh state, has the entries built from it and
// replaces the widgets only if the entries differ. A click goes through choose, either to the
// callback given by the owner or, without one, to the router. Inline and floating modes share this
// path and differ in margins, sizes, chevrons and a trailing stretch. Failed reads fall back to
// zero or false, so the list can still be built.
constexpr int kTileSidePadding = 12;
constexpr int kChevronSize = 18;

// One item: icon, 12 of space, the label in Exo; primary items in the medium
// weight and the text colour (icon slightly faded), secondary ones in the
// regular weight and a muted colour. Inline primary items end with a chevron.
class MenuTile : public QAbstractButton {
public:
    MenuTile(const AppMenuEntry& entry, VelkarisMenuItems::TileSizes sizes, bool chevron, QWidget* parent)
        : QAbstractButton(parent), m_entry(entry), m_sizes(sizes), m_chevron(chevron) {
        // The name doubles as the key by which tileFor finds the row, so both must keep the same
        // prefix.
        setObjectName(QStringLiteral("menuItem:") + entry.route);
        setText(entry.label);
        // The label is painted as it is ("Help & FAQ"): the "&" in it marks
        // no keyboard shortcut.
        setShortcut(QKeySequence());
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves; the highlight in paintEvent
        // depends on it.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Used for measuring and for painting alike, so the width in sizeHint matches the text drawn.
    // Only the font is taken from the result; the painter sets the colour.
    QFont labelFont() const {
        const bool primary = m_entry.kind == AppMenuEntry::Kind::primary;
        return BundledFonts::exo(QColor(), primary ? QFont::Medium : QFont::Normal, m_sizes.text).font;
    }

    QSize sizeHint() const override {
        const QFontMetrics fm(labelFont());
        // The taller of text and icon decides: text 17 high beside an icon of 20, with a vertical
        // padding of 8, gives a row of 36.
        const int textHeight = std::max(fm.height(), m_sizes.icon);
        int w = kTileSidePadding + m_sizes.icon + VelkarisMenuItems::kIconGap + fm.horizontalAdvance(text()) +
                kTileSidePadding;
        if (m_chevron) w += 8 + kChevronSize;
        return {w, textHeight + 2 * m_sizes.verticalPadding};
    }
    // A minimum width of 0 lets a narrow column squeeze the row, whose label is then elided, while
    // the height is kept.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        const KitColorScheme& scheme = KitColorScheme::of(this);
        const bool primary = m_entry.kind == AppMenuEntry::Kind::primary;
        // Keyboard focus gets the same faint highlight as hovering; a pressed row gets the
        // stronger one.
        if (isDown() || underMouse() || hasFocus()) {
            p.setPen(Qt::NoPen);
            p.setBrush(withOpacity(scheme.onSurface, isDown() ? 0.10 : 0.06));
            p.drawRoundedRect(QRectF(rect()).adjusted(4, 1, -4, -1), 8, 8);
        }
        const QColor textColor = primary ? scheme.onSurface : scheme.onSurfaceVariant();
        const QColor iconColor = primary ? withOpacity(scheme.onSurface, 0.8) : scheme.onSurfaceVariant();
        int x = kTileSidePadding;
        const QRectF iconRect(x, (height() - m_sizes.icon) / 2.0, m_sizes.icon, m_sizes.icon);
        FontIcon::paint(p, m_entry.icon, iconRect, iconColor);
        x += m_sizes.icon + VelkarisMenuItems::kIconGap;
        int right = width() - kTileSidePadding;
        if (m_chevron) {
            const QRectF chevronRect(right - kChevronSize, (height() - kChevronSize) / 2.0, kChevronSize, kChevronSize);
            FontIcon::paint(p, u"chevron_right", chevronRect, withOpacity(scheme.onSurfaceVariant(), 0.7));
            // The label gives up the chevron's 18 plus 8 of space. In a row 200 wide, right goes
            // from 188 to 162, the same 26 that sizeHint adds.
            right -= kChevronSize + 8;
        }
        p.setFont(labelFont());
        p.setPen(textColor);
        // The width is held at 0 when icon and chevron leave no room, so elidedText is not given a
        // negative width.
        const QRect textRect(x, 0, std::max(0, right - x), height());
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   QFontMetrics(labelFont()).elidedText(text(), Qt::ElideRight, textRect.width()));
    }

private:
    AppMenuEntry m_entry;
    VelkarisMenuItems::TileSizes m_sizes;
    bool m_chevron;
};

// A hairline indented on both sides.
class MenuDivider : public QWidget {
public:
    MenuDivider(int spacing, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("menuDivider"));
        // Equal space on both sides of a line of 1: a spacing of 4 gives a height of 9, and the
        // integer half in paintEvent puts the line at y 4.
        setFixedHeight(2 * spacing + 1);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {2 * VelkarisMenuItems::kDividerIndent, height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int y = height() / 2;
        p.fillRect(QRect(VelkarisMenuItems::kDividerIndent, y, width() - 2 * VelkarisMenuItems::kDividerIndent, 1),
                   KitColorScheme::of(this).outlineVariant());
    }
};

// A provider that throws counts as 0, so one missing source does not keep the rest of the menu
// from being built.
template <class N> int readCount(ProviderContainer& container, const Provider<N>& provider) {
    try {
        return container.read(provider)->state();
    } catch (...) {
        return 0;
    }
}

template <class N> bool readFlag(ProviderContainer& container, const Provider<N>& provider) {
    try {
        return container.read(provider)->state();
    } catch (...) {
        return false;
    }
}

} // namespace velkaris_menu_items_detail

namespace vmid = velkaris_menu_items_detail;

VelkarisMenuItems::TileSizes VelkarisMenuItems::sizesFor(AppMenuEntry::Kind kind, bool large) {
    // Whatever is not secondary takes the primary sizes. Dividers would too, but rebuild handles
    // them before it asks for sizes.
    const bool primary = kind != AppMenuEntry::Kind::secondary;
    if (large) return primary ? TileSizes{22, 15, 10} : TileSizes{17, 13, 6};
    return primary ? TileSizes{20, 14, 8} : TileSizes{16, 12, 6};
}

VelkarisMenuItems::VelkarisMenuItems(ProviderContainer& container, Mode mode, bool largeSizes,
                                     std::function<void(const QString&)> onNavigate, QWidget* parent)
    : QWidget(parent), m_container(container), m_mode(mode), m_large(mode == Mode::floating && largeSizes),
      m_onNavigate(std::move(onNavigate)) {
    setObjectName(QStringLiteral("velkarisMenuItems"));
    m_column = new QVBoxLayout(this);
    const int outer = mode == Mode::inlined ? 8 : 4;
    m_column->setContentsMargins(0, outer, 0, outer);
    m_column->setSpacing(0);
    // Added before any row. Rows are later inserted in front of it, so it stays last and pushes
    // them to the top.
    if (mode == Mode::inlined) m_column->addStretch(1);

    // All watches share this one callback. It uses the column, which is why the layout is created
    // before the first watch is registered.
    auto refresh = [this] { rebuild(); };
    watchProvider(container, todoListEnabledProvider, this, refresh);
    watchProvider(container, birthdaysListEnabledProvider, this, refresh);
    watchProvider(container, emailImportEnabledProvider, this, refresh);
    watchProvider(container, pendingEmailCountProvider, this, refresh);
    watchProvider(container, developerModeActiveProvider, this, refresh);
    try {
        watchProvider(container, trashedEntryCountProvider, this, refresh);
    } catch (...) {
        // Without a database (some previews) the trash has no count.
    }
    // Fills the list the first time, whether or not a watched value ever changes.
    rebuild();
}

AppMenuState VelkarisMenuItems::currentState() const {
    AppMenuState s;
    s.todoListEnabled = vmid::readFlag(m_container, todoListEnabledProvider);
    s.birthdaysListEnabled = vmid::readFlag(m_container, birthdaysListEnabledProvider);
    s.emailImportEnabled = vmid::readFlag(m_container, emailImportEnabledProvider);
    s.developerMode = vmid::readFlag(m_container, developerModeActiveProvider);
    s.trashedCount = vmid::readCount(m_container, trashedEntryCountProvider);
    s.pendingEmailCount = vmid::readCount(m_container, pendingEmailCountProvider);
    return s;
}

void VelkarisMenuItems::rebuild() {
    std::vector<AppMenuEntry> next = AppMenuEntries::build(currentState());
    // A change that leaves the entries equal keeps the widgets, and with them hover and focus. The
    // check for tiles lets the first fill and a language change through.
    if (next == m_entries && !m_tiles.empty()) return;
    m_entries = std::move(next);
    // Everything but the trailing stretch of the inline list goes.
    const int keep = m_mode == Mode::inlined ? 1 : 0;
    // Taking index 0 each time removes rows from the front until, in the inline list, just the
    // stretch is left.
    while (m_column->count() > keep) {
        QLayoutItem* item = m_column->takeAt(0);
        if (QWidget* w = item->widget()) {
            // Hidden at once so old rows do not show beside the new ones, but deleted later: a
            // rebuild set off by a row's own click must not destroy that row while its signal is
            // running.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item, and deleting it does not delete the widget it holds.
        delete item;
    }
    // These are plain pointers to widgets now awaiting deletion, so they must go before new ones
    // are added.
    m_tiles.clear();
    const int dividerSpacing = m_mode == Mode::inlined ? 4 : 6;
    int at = 0;
    for (const AppMenuEntry& e : m_entries) {
        if (e.isDivider()) {
            m_column->insertWidget(at++, new vmid::MenuDivider(dividerSpacing, this));
            continue;
        }
        const bool chevron = m_mode == Mode::inlined && e.kind == AppMenuEntry::Kind::primary;
        auto* tile = new vmid::MenuTile(e, sizesFor(e.kind, m_large), chevron, this);
        // Copied for the lambda, since e refers into m_entries, which the next rebuild replaces.
        const QString route = e.route;
        connect(tile, &QAbstractButton::clicked, this, [this, route] { choose(route); });
        m_column->insertWidget(at++, tile);
        m_tiles.push_back(tile);
    }
    updateGeometry();
}

// A given callback takes over completely and the router here is not used. Without one, a router
// that cannot be read or that throws leaves the click without effect.
void VelkarisMenuItems::choose(const QString& route) {
    if (m_onNavigate) {
        m_onNavigate(route);
        return;
    }
    try {
        m_container.read(appRouterProvider)->push(route);
    } catch (...) {
    }
}

// Returns null if the current list has no such route. The pointer is good only until the next
// rebuild that replaces the rows.
QAbstractButton* VelkarisMenuItems::tileFor(const QString& route) const {
    for (QAbstractButton* t : m_tiles) {
        if (t->objectName() == QStringLiteral("menuItem:") + route) return t;
    }
    return nullptr;
}

QStringList VelkarisMenuItems::outline() const {
    QStringList out;
    for (const AppMenuEntry& e : m_entries) out << (e.isDivider() ? QStringLiteral("—") : e.label);
    return out;
}

void VelkarisMenuItems::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Clearing both lists makes the comparison in rebuild fail, so the rows are made anew. The
        // old widgets are still in the column, and rebuild removes them from there.
        m_entries.clear();
        m_tiles.clear();
        rebuild();
    }
}

} // namespace velkaris
