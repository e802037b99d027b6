// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "home_screen.h"

#include "core/di/provider_watch.h"
#include "core/router/screen_registry.h"
#include "core/entry_filter/home_filter_providers.h"
#include "core/settings/home_start_view_notifier.h"
#include "features/home/presentation/background_task_status_label.h"
#include "features/home/presentation/home_bottom_bar.h"
#include "features/home/presentation/home_icons.h"
#include "features/home/presentation/home_pill_button.h"
#include "features/home/presentation/home_sidebar.h"
#include "features/home/presentation/home_view_switcher.h"
#include "features/home/presentation/recent_entries_list.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "features/home/presentation/map_tab_view.h"
#include "features/topics/presentation/mindboard_view.h"
#include "features/wordcloud/presentation/word_cloud_view.h"
#include "shared/widgets/horizontal_pager.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace velkaris {

namespace home_screen_detail {

// A page of the pager: the hosted view on the surface colour, padded at the
// bottom in the narrow layout so its last rows clear the bottom bar.
class HomePage : public QWidget {
public:
    HomePage(QWidget* view, bool padded, QWidget* parent = nullptr) : QWidget(parent), m_view(view), m_padded(padded) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    QWidget* view() const { return m_view; }
    void setBottomPadding(int padding) {
        if (m_padded) layout()->setContentsMargins(0, 0, 0, padding);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), KitColorScheme::of(this).surface);
    }

private:
    QWidget* m_view;
    bool m_padded;
};

} // namespace home_screen_detail

namespace hsd = home_screen_detail;

HomeScreen::HomeScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container),
      // The start view is read once per screen; later changes of the
      // preference show at the next start.
      m_view(container.read(homeStartViewProvider)->state()) {
    setObjectName(QStringLiteral("homeScreen"));
    auto go = [this](HomeView v) { goToView(v); };

    m_pager = new HorizontalPager(this);
    // Pages are made when they first come into view, padded for the layout
    // of that moment.
    auto host = [this](QWidget* view, bool padded) {
        auto* page = new hsd::HomePage(view, padded);
        page->setBottomPadding(m_wide ? 0 : int(std::lround(HomeBottomBar::heightFor(this))));
        return page;
    };
    std::vector<HorizontalPager::PageFactory> pages;
    pages.push_back([this, go, host] {
        return host(new MindboardView(m_container, m_view == HomeView::board, [go] { go(HomeView::list); }), true);
    });
    pages.push_back([this, host] { return host(new WordCloudView(m_container, m_view == HomeView::cloud), true); });
    pages.push_back([this, go, host] {
        // The map tab pads its own content.
        return host(new MapTabView(m_container, m_view == HomeView::mindmap, [go] { go(HomeView::cloud); },
                                   [go] { go(HomeView::list); }),
                    false);
    });
    pages.push_back([this, host] { return host(new RecentEntriesList(m_container), true); });
    m_pager->setPages(std::move(pages), HomeViews::pageIndex(m_view));
    // The map tab is left only through the controls, never by a swipe.
    m_pager->setSwipeLocked(HomeViews::pageIndex(HomeView::mindmap), true);
    connect(m_pager, &HorizontalPager::pageChanged, this, [this](int index) { pageReported(index); });
    connect(m_pager, &HorizontalPager::animationEnded, this, [this] { m_programmaticPageChange = false; });

    m_sidebar = new HomeSidebar(container, m_view, go, this);
    m_divider = new QWidget(this);
    m_divider->setObjectName(QStringLiteral("homeDivider"));
    m_tabBar = new HomeViewSwitcher(m_view, go, Qt::Horizontal, false, false, this);
    m_tabBar->setObjectName(QStringLiteral("homeTabBar"));
    m_bottomBar = new HomeBottomBar(container, this);
    m_floatingStatus = new BackgroundTaskStatusLabel(container, false, Qt::AlignRight, this);
    connect(m_floatingStatus, &BackgroundTaskStatusLabel::contentChanged, this, [this] { applyLayout(); });
    m_reset = new HomePillButton(HomePillButton::Look::subdued, HomeIcons::pick({"filter_alt_off", "filter_list_off", "filter_list"}), 16, this);
    m_reset->setObjectName(QStringLiteral("resetFilter"));
    m_reset->setPadding(10, 8);
    QFont resetFont = kitFont(KitTextRole::bodySmall, font());
    resetFont.setWeight(QFont::DemiBold);
    m_reset->setTextFont(resetFont);
    connect(m_reset, &QAbstractButton::clicked, this, [this] {
        m_container.read(homeSearchFilterProvider)->setState(HomeSearchFilter::empty());
    });

    // Every search switches to the list, also one with the filter already set.
    connect(container.read(homeSearchFilterProvider).get(), &HomeSearchFilterNotifier::applied, this,
            [this] { filterChanged(); });
    // Keeps the tag map's laid-out graph computed while the screen lives.
    watchProvider(container, mindmapPreparedGraphProvider, this, [] {});
    retranslate();
    filterChanged();
    applyLayout();
}

QWidget* HomeScreen::pageOf(HomeView view) const {
    auto* page = static_cast<hsd::HomePage*>(m_pager->page(HomeViews::pageIndex(view)));
    return page ? page->view() : nullptr;
}

void HomeScreen::goToView(HomeView view) {
    if (view == m_view) return;
    const HomeView leaving = m_view;
    m_view = view;
    refreshSelection();
    m_container.read(homeStartViewProvider)->setStartView(view);
    if (leaving == HomeView::mindmap) {
        // The map tab settles its own state first: the pager moves after
        // the next frame.
        QPointer<HomeScreen> self(this);
        QTimer::singleShot(0, this, [self, view] {
            if (self) self->movePagerTo(view);
        });
    } else {
        movePagerTo(view);
    }
}

void HomeScreen::movePagerTo(HomeView view) {
    m_programmaticPageChange = true;
    m_pager->animateToPage(HomeViews::pageIndex(view), kPageAnimationMs, QEasingCurve::OutCubic);
}

void HomeScreen::pageReported(int index) {
    // Pages passed by the screen's own animation are not choices.
    if (m_programmaticPageChange) return;
    const HomeView reported = HomeViews::atPage(index);
    if (reported == m_view) return;
    m_view = reported;
    refreshSelection();
    m_container.read(homeStartViewProvider)->setStartView(reported);
}

void HomeScreen::refreshSelection() {
    m_sidebar->setCurrent(m_view);
    m_tabBar->setCurrent(m_view);
    if (auto* board = qobject_cast<MindboardView*>(pageOf(HomeView::board))) board->setActive(m_view == HomeView::board);
    if (auto* cloud = qobject_cast<WordCloudView*>(pageOf(HomeView::cloud))) cloud->setActive(m_view == HomeView::cloud);
    if (auto* map = qobject_cast<MapTabView*>(pageOf(HomeView::mindmap))) map->setActive(m_view == HomeView::mindmap);
}

void HomeScreen::filterChanged() {
    const bool active = m_container.read(homeSearchFilterProvider)->state().isActive();
    m_reset->setVisible(active);
    if (active) goToView(HomeView::list);
    applyLayout();
}

void HomeScreen::applyLayout() {
    const int w = width();
    const int h = height();
    m_wide = w >= kWideFrom;
    m_sidebar->setVisible(m_wide);
    m_divider->setVisible(m_wide);
    m_tabBar->setVisible(!m_wide);
    m_bottomBar->setVisible(!m_wide);
    const int bar = int(std::lround(HomeBottomBar::heightFor(this)));
    QRect content;
    if (m_wide) {
        m_sidebar->setGeometry(0, 0, HomeSidebar::kWidth, h);
        m_divider->setGeometry(HomeSidebar::kWidth, 0, 1, h);
        content = QRect(HomeSidebar::kWidth + 1, 0, std::max(0, w - HomeSidebar::kWidth - 1), h);
        m_pager->setGeometry(content);
    } else {
        const int tabs = m_tabBar->sizeHint().height();
        m_tabBar->setGeometry(0, 0, w, tabs);
        content = QRect(0, tabs, w, std::max(0, h - tabs));
        m_pager->setGeometry(content);
        m_bottomBar->setGeometry(0, h - bar, w, bar);
        m_bottomBar->raise();
    }
    // The floating status line stands right above the bottom bar.
    m_floatingStatus->setPlaced(!m_wide);
    if (!m_wide) {
        const int line = m_floatingStatus->sizeHint().height();
        m_floatingStatus->setGeometry(0, h - bar - line, w, line);
        m_floatingStatus->raise();
    }
    for (int i = 0; i < m_pager->count(); ++i) {
        if (auto* page = static_cast<hsd::HomePage*>(m_pager->page(i))) page->setBottomPadding(m_wide ? 0 : bar);
    }
    const QSize reset = m_reset->sizeHint();
    if (m_wide) {
        m_reset->setGeometry(content.right() - 12 - reset.width() + 1, 10, reset.width(), reset.height());
    } else {
        m_reset->setGeometry(w - 12 - reset.width(), h - (bar + 34) - reset.height(), reset.width(), reset.height());
    }
    m_reset->raise();
    // The list's statistics row ends left of the floating reset button, so
    // that its show-tags switch stays visible and can be clicked.
    if (auto* statsBar = findChild<QWidget*>(QStringLiteral("listStatsBar")); statsBar && statsBar->layout()) {
        QMargins margins = statsBar->layout()->contentsMargins();
        margins.setRight(m_wide && !m_reset->isHidden() ? reset.width() + 12 + 6 : 6);
        statsBar->layout()->setContentsMargins(margins);
    }
}

void HomeScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
    if (size() != m_lastSize) {
        m_lastSize = size();
        QPointer<HomeScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self) self->keepPagerOnView();
        });
    }
}

void HomeScreen::keepPagerOnView() {
    if (m_programmaticPageChange || m_pager->count() == 0) return;
    const int target = HomeViews::pageIndex(m_view);
    if (m_pager->currentPage() == target) return;
    m_programmaticPageChange = true;
    m_pager->jumpToPage(target);
    m_programmaticPageChange = false;
}

void HomeScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    p.fillRect(rect(), scheme.surface);
    if (m_wide) p.fillRect(m_divider->geometry(), scheme.outlineVariant());
}

void HomeScreen::retranslate() {
    m_reset->setText(tr("Reset filter"));
    applyLayout();
}

void HomeScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

namespace home_screen_detail {
// The home route shows this screen.
const ScreenRegistry::Registration kHomeRoute{
    "home", [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new HomeScreen(container); }};
} // namespace home_screen_detail

} // namespace velkaris
