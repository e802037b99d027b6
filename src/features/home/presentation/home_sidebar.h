#pragma once

// The sidebar of the wide home layout, 260 wide and full height: header,
// view switcher, the place of the automatic-job status, the app menu,
// "Search" and "New", and the brand footer when there is room. Below 560 of
// height it shows its compact form.

#include "core/di/provider_container.h"
#include "core/settings/home_view.h"

#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velkaris {

class HomeViewSwitcher;
class HomePillButton;
class MenuBrandFooter;
class MenubarGlowLine;
class VelkarisSidebarHeader;

class HomeSidebar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 260;
    static constexpr int kCompactBelow = 560;
    static constexpr int kFooterFrom = 440;

    HomeSidebar(ProviderContainer& container, HomeView current, std::function<void(HomeView)> onSelected,
                QWidget* parent = nullptr);

    void setCurrent(HomeView view);
    bool isCompact() const { return m_compact; }
    bool showsFooter() const;

    HomeViewSwitcher* switcher() const { return m_switcher; }
    VelkarisSidebarHeader* header() const { return m_header; }
    HomePillButton* searchButton() const { return m_search; }
    HomePillButton* newButton() const { return m_new; }
    // Where the app menu's items go.
    QScrollArea* menuArea() const { return m_menuArea; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyForm();
    void retranslate();
    void refreshActivity();

    ProviderContainer& m_container;
    bool m_compact = false;
    VelkarisSidebarHeader* m_header;
    HomeViewSwitcher* m_switcher;
    QWidget* m_activity;
    MenubarGlowLine* m_glow;
    QLabel* m_menuHeading;
    QScrollArea* m_menuArea;
    QWidget* m_buttons;
    HomePillButton* m_search;
    HomePillButton* m_new;
    MenuBrandFooter* m_footer;
};

} // namespace velkaris
