#pragma once

// The root screen ("/"): the mind board, the word cloud, the map tab and the
// entry list side by side in one pager. Wide windows (840 and more) show the
// sidebar beside the pager; narrow ones the tab bar above it and the bottom
// bar over its lower edge. The screen opens on the stored start view and
// stores every view it changes to; an active home filter brings up the list,
// and "Reset filter" clears the filter.

#include "core/di/provider_container.h"
#include "core/settings/home_view.h"

#include <QPointer>
#include <QWidget>

namespace velkaris {

class BackgroundTaskStatusLabel;
class HomeBottomBar;
class HomePillButton;
class HomeSidebar;
class HomeViewSwitcher;
class HorizontalPager;

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 840;
    static constexpr int kPageAnimationMs = 280;

    explicit HomeScreen(ProviderContainer& container, QWidget* parent = nullptr);

    HomeView view() const { return m_view; }
    // The one way every control changes the view.
    void goToView(HomeView view);
    bool isWideLayout() const { return m_wide; }
    bool programmaticPageChange() const { return m_programmaticPageChange; }

    HorizontalPager* pager() const { return m_pager; }
    HomeSidebar* sidebar() const { return m_sidebar; }
    HomeViewSwitcher* tabBar() const { return m_tabBar; }
    HomeBottomBar* bottomBar() const { return m_bottomBar; }
    HomePillButton* resetButton() const { return m_reset; }
    // The page widget of a view (null until it was first in view).
    QWidget* pageOf(HomeView view) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLayout();
    void keepPagerOnView();
    void movePagerTo(HomeView view);
    void pageReported(int index);
    void filterChanged();
    void refreshSelection();
    void retranslate();

    ProviderContainer& m_container;
    HomeView m_view;
    bool m_wide = true;
    bool m_programmaticPageChange = false;
    QSize m_lastSize;
    HorizontalPager* m_pager;
    HomeSidebar* m_sidebar;
    QWidget* m_divider;
    HomeViewSwitcher* m_tabBar;
    HomeBottomBar* m_bottomBar;
    BackgroundTaskStatusLabel* m_floatingStatus;
    HomePillButton* m_reset;
};

} // namespace velkaris
