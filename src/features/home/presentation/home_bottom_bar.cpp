// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "home_bottom_bar.h"

#include "core/di/provider_watch.h"
#include "core/router/app_router.h"
#include "core/tasks/background_task_activity.h"
#include "core/theme/app_theme.h"
#include "features/home/presentation/home_icons.h"
#include "features/home/presentation/home_pill_button.h"
#include "features/home/presentation/velkaris_app_menu_button.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/menubar_glow_line.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace velkaris {

// Lays out a fixed-height strip holding the menu slot, a search pill and a new-entry pill, and
// paints its band behind them. The constructor builds the children, then subscribes to the
// background task state and seeds the glow from its current value. Clicks on the pills push
// routes, while later task changes reach the bar only through the watch callback. Texts, fonts and
// the glow's dark flag are set again on change events, whereas the band's colours are looked up at
// each paint.
double HomeBottomBar::heightFor(const QWidget* context) {
    // Desktop windows have no bottom safe area; the window's own margins
    // stand for it should a platform report one.
    const double inset = context && context->window() ? context->window()->contentsMargins().bottom() : 0;
    return inset + 64;
}

HomeBottomBar::HomeBottomBar(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("homeBottomBar"));
    setFixedHeight(int(std::lround(heightFor(this))));
    auto* row = new QHBoxLayout(this);
    // The bottom margin takes what the row leaves: 64 - 10 - 44 = 10 without an inset. An inset of
    // 20 gives 84 and a margin of 30, so the pills keep their distance from the top edge.
    row->setContentsMargins(8, 10, 12, int(std::lround(heightFor(this))) - 10 - kRowHeight);
    row->setSpacing(8);

    m_menuSlot = new QWidget(this);
    m_menuSlot->setObjectName(QStringLiteral("bottomBarMenuSlot"));
    m_menuSlot->setFixedSize(kMenuSlot, kRowHeight);
    auto* slot = new QHBoxLayout(m_menuSlot);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->addWidget(new VelkarisAppMenuButton(container, m_menuSlot), 0, Qt::AlignCenter);
    row->addWidget(m_menuSlot);

    m_search = new HomePillButton(HomePillButton::Look::subdued, HomeIcons::pick({"manage_search", "search"}), 22, this);
    m_search->setObjectName(QStringLiteral("bottomBarSearch"));
    m_search->setFixedHeight(kRowHeight);
    m_new = new HomePillButton(HomePillButton::Look::filled, HomeIcons::pick({"add"}), 22, this);
    m_new->setObjectName(QStringLiteral("bottomBarNew"));
    m_new->setFixedHeight(kRowHeight);
    // The equal stretches centre the search pill in the space between the menu slot and the new
    // pill, not in the bar as a whole.
    row->addStretch(1);
    row->addWidget(m_search);
    row->addStretch(1);
    row->addWidget(m_new);

    auto router = container.read(appRouterProvider);
    connect(m_search, &QAbstractButton::clicked, this, [router] { router->push(QStringLiteral("/search")); });
    connect(m_new, &QAbstractButton::clicked, this, [router] { router->push(QStringLiteral("/capture")); });

    // Stays outside the layout, since resizeEvent places it. It must exist before the watch below,
    // whose callback uses it.
    m_glow = new MenubarGlowLine(KitColorScheme::isDarkPalette(this), false, this);
    // Only the one yes/no value matters: progress updates do not touch the bar.
    watchProvider(container, backgroundTaskActivityProvider, this, [this] {
        const auto& a = m_container.read(backgroundTaskActivityProvider)->state();
        const bool running = a.autoBackupRunning || a.autoSyncRunning;
        // A backup that ends while a sync still runs leaves the value true, so the glow is not
        // touched.
        if (running == m_jobRunning) return;
        m_jobRunning = running;
        m_glow->setActive(running);
    });
    // Catches a job that was already running when the bar was built, and gives the callback a
    // correct value to compare with.
    const auto& a = container.read(backgroundTaskActivityProvider)->state();
    m_jobRunning = a.autoBackupRunning || a.autoSyncRunning;
    m_glow->setActive(m_jobRunning);
    retranslate();
}

void HomeBottomBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_glow->setGeometry(0, 0, width(), 1);
    // Keeps the line above the sibling widgets that share the bar.
    m_glow->raise();
}

void HomeBottomBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    // A soft shadow above the band, then the translucent band itself.
    QLinearGradient shade(0, 0, 0, 8);
    shade.setColorAt(0, QColor(0, 0, 0, 28));
    shade.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(0, 0, width(), 8), shade);
    p.fillRect(rect(), withOpacity(scheme.surface, 0.9));
    p.fillRect(QRect(0, 0, width(), 1), withOpacity(scheme.outlineVariant(), 0.6));
}

void HomeBottomBar::retranslate() {
    m_search->setText(tr("Search"));
    m_new->setText(tr("New"));
    QFont medium(QString::fromLatin1(BundledFonts::kExo));
    medium.setPixelSize(14);
    medium.setWeight(QFont::Medium);
    m_search->setTextFont(medium);
    QFont bold = medium;
    bold.setWeight(QFont::Bold);
    m_new->setTextFont(bold);
}

void HomeBottomBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
    // The glow line holds its own dark flag, so it has to be told.
    if (event->type() == QEvent::PaletteChange) m_glow->setDark(KitColorScheme::isDarkPalette(this));
}

} // namespace velkaris
