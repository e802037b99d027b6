// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "velkaris_app_menu.h"

#include "core/router/app_router.h"
#include "core/settings/app_version_info.h"
#include "features/home/presentation/velkaris_menu_items.h"
#include "shared/widgets/app_logo.h"
#include "shared/widgets/brand_link_line.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/menu_brand_footer.h"
#include "shared/widgets/velkaris_wordmark.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace velkaris {

namespace velkaris_app_menu_detail {

// Builds a menu as a child widget covering the window, with a card placed above the widget that
// opened it. The static opener checks the anchor and converts its position to window coordinates;
// the constructor then fills the card, listens for window resizes and sets the texts before
// placing it. Choosing an item closes the menu first and then pushes the route, while a press
// outside the card just closes it. Closing hides the widget at once and leaves deletion to the
// event loop, so a handler still running inside the menu can finish.
constexpr double kPanelRadius = 12;

// The raised card: rounded, a thin border, the surface colour.
class MenuPanel : public QWidget {
public:
    explicit MenuPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("appMenuPanel"));
        auto* shadow = new QGraphicsDropShadowEffect(this);
        const bool dark = KitColorScheme::isDarkPalette(parent);
        // Elevation 4 in the light theme, 8 in the dark.
        shadow->setBlurRadius(dark ? 16 : 8);
        shadow->setOffset(0, dark ? 4 : 2);
        shadow->setColor(QColor(0, 0, 0, dark ? 140 : 60));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KitColorScheme& scheme = KitColorScheme::of(this);
        p.setPen(QPen(scheme.outlineVariant(), 1));
        p.setBrush(KitColorScheme::isDarkPalette(this) ? AppTheme::dark().cardColor() : AppTheme::light().cardColor());
        // The inset of half a pixel puts the 1 wide pen on pixel centres, so the border stays
        // sharp and inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius, kPanelRadius);
    }
};

// The strip at the panel's left: tinted, its content at the bottom: the
// wordmark turned a quarter counter-clockwise, 8 of space, the logo, 10 of
// space.
class BrandStrip : public QWidget {
public:
    explicit BrandStrip(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("appMenuBrandStrip"));
        setFixedWidth(VelkarisAppMenu::kBrandStripWidth);
        // The wordmark is never shown as a widget of its own. It stays hidden and serves as the
        // source that paintEvent renders and turns.
        m_wordmark = new VelkarisWordmark(21, this);
        m_wordmark->hide();
        m_logo = new AppLogo(24, this);
    }

    QSize sizeHint() const override {
        // The turned wordmark's width becomes height here. Below it come 8 of space, the logo's 24
        // and 10 of space; the last 12 is room above the wordmark.
        return {VelkarisAppMenu::kBrandStripWidth, m_wordmark->sizeHint().width() + 8 + 24 + 10 + 12};
    }

protected:
    void resizeEvent(QResizeEvent*) override { m_logo->setGeometry((width() - 24) / 2, height() - 10 - 24, 24, 24); }

    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool dark = KitColorScheme::isDarkPalette(this);
        const KitColorScheme& scheme = KitColorScheme::of(this);
        const QColor tint = dark ? QColor(255, 255, 255, 15) : withOpacity(scheme.primaryContainer, 0.42);
        // Rounded on the outer (left) corners only, inside the card's border.
        const QRectF r = QRectF(rect()).adjusted(1, 1, 0, -1);
        // One less than the card's radius, because the strip starts 1 inside the card: both curves
        // then share a centre and the border keeps an even width.
        const double k = kPanelRadius - 1;
        QPainterPath path;
        path.moveTo(r.right(), r.top());
        path.lineTo(r.left() + k, r.top());
        // Qt measures arc angles counter-clockwise from three o'clock, so this runs from the top
        // (90) to the left side (180); the second arc goes on from there to the bottom (270).
        path.arcTo(QRectF(r.left(), r.top(), 2 * k, 2 * k), 90, 90);
        path.lineTo(r.left(), r.bottom() - k);
        path.arcTo(QRectF(r.left(), r.bottom() - 2 * k, 2 * k, 2 * k), 180, 90);
        path.lineTo(r.right(), r.bottom());
        path.closeSubpath();
        p.fillPath(path, tint);

        // The wordmark reads from bottom to top, ending 8 above the logo.
        const QSize mark = m_wordmark->sizeHint();
        // No layout sizes the hidden wordmark, so it gets its own hint before it is rendered.
        m_wordmark->resize(mark);
        const qreal dpr = devicePixelRatioF();
        // The pixmap is allocated in device pixels and then told its ratio, so drawing still uses
        // logical sizes and the text stays sharp on scaled screens.
        QPixmap pix(mark * dpr);
        pix.setDevicePixelRatio(dpr);
        pix.fill(Qt::transparent);
        // DrawChildren without the window background flag keeps the pixmap transparent around the
        // letters, so the tint shows through.
        m_wordmark->render(&pix, QPoint(), QRegion(), QWidget::DrawChildren);
        const double free = height() - 10 - 24 - 8;
        p.save();
        // After the quarter turn the local x axis points up and the local y axis points right.
        // With a height of 200, free is 158, so the text starts there and runs upwards, while the
        // logo begins at 166. The clip ends the text at the strip's top when it is longer than
        // free.
        p.translate((width() - mark.height()) / 2.0, free);
        p.rotate(-90);
        p.setClipRect(QRectF(0, 0, free, mark.height()));
        p.drawPixmap(QPointF(0, 0), pix);
        p.restore();
    }

private:
    VelkarisWordmark* m_wordmark;
    AppLogo* m_logo;
};

class FooterDivider : public QWidget {
public:
    explicit FooterDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect().adjusted(VelkarisMenuItems::kDividerIndent, 0,
                                                -VelkarisMenuItems::kDividerIndent, 0),
                                KitColorScheme::of(this).outlineVariant());
    }
};

// A provider that throws gives the same empty string as a version not yet known, so the menu opens
// either way.
QString versionOf(ProviderContainer& container) {
    try {
        // Nothing until the version is known: the line waits with an ellipsis.
        const AsyncValue<AppVersionInfo> v = container.read(appVersionProvider)->state();
        return v.showsValue() ? v.value()->display() : QString();
    } catch (...) {
        return QString();
    }
}

} // namespace velkaris_app_menu_detail

namespace vamd = velkaris_app_menu_detail;

void VelkarisAppMenu::showOverlay(QWidget* context, ProviderContainer& container) {
    if (context == nullptr || !context->isVisible()) return;
    QWidget* window = context->window();
    if (window == nullptr || context->size().isEmpty()) return;
    // Window coordinates are needed because the menu is a child of the window, not of the anchor.
    // An anchor at y 700 puts the card's bottom edge at 692.
    const QPoint topLeft = context->mapTo(window, QPoint(0, 0));
    auto* menu = new VelkarisAppMenu(window, QPoint(kPanelLeft, topLeft.y() - kGapAboveAnchor), container);
    menu->show();
    menu->raise();
}

VelkarisAppMenu::VelkarisAppMenu(QWidget* window, QPoint panelBottomLeft, ProviderContainer& container)
    : QWidget(window), m_bottomLeft(panelBottomLeft) {
    setObjectName(QStringLiteral("velkarisAppMenu"));
    setGeometry(window->rect());
    try {
        // If the router cannot be read, m_router stays empty and a chosen item merely closes the
        // menu.
        m_router = container.read(appRouterProvider);
    } catch (...) {
    }
    m_version = vamd::versionOf(container);

    m_panel = new vamd::MenuPanel(this);
    auto* row = new QHBoxLayout(m_panel);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new vamd::BrandStrip(m_panel));

    auto* column = new QWidget(m_panel);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(4, 4, 8, 8);
    col->setSpacing(0);
    // Strictly below the limit: a window of 800 by 560 gets the large sizes, one of 800 by 600
    // does not.
    const bool large = std::min(window->width(), window->height()) < kSmallWindowBelow;
    std::weak_ptr<AppRouter> router = m_router;
    // The callback is held by the item list, a descendant of the menu. The weak pointers let it
    // run without extending the router's life or touching a menu that has been destroyed.
    QPointer<VelkarisAppMenu> self(this);
    m_items = new VelkarisMenuItems(container, VelkarisMenuItems::Mode::floating, large,
                                    [self, router](const QString& route) {
                                        // Closing comes first, then the route opens.
                                        if (self) self->close();
                                        if (auto r = router.lock()) r->push(route);
                                    },
                                    column);
    col->addWidget(m_items);
    col->addWidget(new vamd::FooterDivider(column));
    col->addSpacing(6);
    m_versionLabel = new QLabel(column);
    m_versionLabel->setObjectName(QStringLiteral("appMenuVersion"));
    QFont vf = font();
    vf.setPixelSize(10);
    vf.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    m_versionLabel->setFont(vf);
    m_versionLabel->setContentsMargins(VelkarisMenuItems::kDividerIndent, 0, 0, 0);
    col->addWidget(m_versionLabel);
    col->addSpacing(6);
    auto* footer = new MenuBrandFooter(true, openLinksThrough(container), column);
    footer->setContentsMargins(VelkarisMenuItems::kDividerIndent, 0, 0, 0);
    col->addWidget(footer);
    row->addWidget(column);

    // Resizing the window does not resize a child that is in no layout, so the menu has to watch
    // the window itself.
    window->installEventFilter(this);
    retranslate();
    placePanel();
}

QString VelkarisAppMenu::versionLine() const { return m_versionLabel->text(); }

// Needs both the label and the panel to exist, so the constructor calls it last. It ends by
// placing the card again because a translated text can change its size.
void VelkarisAppMenu::retranslate() {
    m_versionLabel->setText(m_version.isEmpty() ? tr("Version …") : tr("Version %1").arg(m_version));
    QPalette pal = m_versionLabel->palette();
    pal.setColor(QPalette::WindowText, KitColorScheme::of(this).onSurfaceVariant());
    m_versionLabel->setPalette(pal);
    placePanel();
}

void VelkarisAppMenu::placePanel() {
    m_panel->adjustSize();
    const QSize size = m_panel->sizeHint().expandedTo(m_panel->minimumSizeHint());
    // The bottom edge stays where it was put; a card taller than the room
    // above keeps its top inside the window.
    const int top = std::max(kGapAboveAnchor, m_bottomLeft.y() - size.height());
    m_panel->setGeometry(m_bottomLeft.x(), top, size.width(), size.height());
}

// Not an override: QWidget::close is not virtual, so a call through a QWidget pointer does not
// come here.
void VelkarisAppMenu::close() {
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    hide();
    // Deferred because an item's click callback calls this and still has to push its route from
    // values stored inside the menu.
    deleteLater();
}

void VelkarisAppMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const bool dark = KitColorScheme::isDarkPalette(parentWidget());
    p.fillRect(rect(), QColor::fromRgbF(0, 0, 0, dark ? 0.35f : 0.22f));
}

void VelkarisAppMenu::mousePressEvent(QMouseEvent* event) {
    // The veil closes the menu; the card swallows its own clicks.
    if (!m_panel->geometry().contains(event->position().toPoint())) close();
    // Accepting stops the press from travelling on to the parent window.
    event->accept();
}

bool VelkarisAppMenu::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        // The veil keeps covering the window; the card stays where it is.
        setGeometry(parentWidget()->rect());
        raise();
    }
    // The base class returns false, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void VelkarisAppMenu::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The new colour is set on the label, not on this widget, so it does not lead back into this
    // handler.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) retranslate();
}

} // namespace velkaris
