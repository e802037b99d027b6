// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "home_sidebar.h"

#include "core/di/provider_watch.h"
#include "core/router/app_router.h"
#include "core/settings/app_version_info.h"
#include "core/tasks/background_task_activity.h"
#include "features/home/presentation/background_task_status_label.h"
#include "features/home/presentation/home_icons.h"
#include "features/home/presentation/home_pill_button.h"
#include "features/home/presentation/home_view_switcher.h"
#include "features/home/presentation/velkaris_menu_items.h"
#include "features/home/presentation/velkaris_sidebar_header.h"
#include "shared/widgets/brand_link_line.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/menu_brand_footer.h"
#include "shared/widgets/menubar_glow_line.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velkaris {

namespace home_sidebar_detail {

// Builds the left column of the wide home layout and keeps it fitting its height, the running
// jobs, the language and the theme. The constructor creates the children from top to bottom but
// leaves the button grid empty; applyForm fills it and switches header, switcher and buttons
// between full and compact form. After that, resizeEvent calls applyForm when a height limit is
// crossed, the provider watch calls refreshActivity, and changeEvent calls retranslate. View
// choices do not pass through this class: the callback goes straight to the switcher, and the
// owner reports the result back through setCurrent.
class ThinDivider : public QWidget {
public:
    explicit ThinDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), KitColorScheme::of(this).outlineVariant());
    }
};

// Takes the version text as it stands at the moment of the call. A state without a value and an
// exception from the read both give an empty string, so the sidebar is built either way.
QString versionDisplayOf(ProviderContainer& container) {
    try {
        const AsyncValue<AppVersionInfo> v = container.read(appVersionProvider)->state();
        return v.showsValue() ? v.value()->display() : QString();
    } catch (...) {
        return QString();
    }
}

} // namespace home_sidebar_detail

// The order at the end matters: applyForm, refreshActivity and retranslate use the child pointers
// without a null check, so they can run only once all of those widgets exist.
HomeSidebar::HomeSidebar(ProviderContainer& container, HomeView current, std::function<void(HomeView)> onSelected,
                         QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("homeSidebar"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 18, 16, 12);
    column->setSpacing(12);

    m_header = new VelkarisSidebarHeader(false, home_sidebar_detail::versionDisplayOf(container), this);
    column->addWidget(m_header);
    // Starts as tiles; applyForm sets the form that suits the height. The callback is moved on, so
    // the sidebar keeps no copy of it.
    m_switcher = new HomeViewSwitcher(current, std::move(onSelected), Qt::Vertical, false, true, this);
    column->addWidget(m_switcher);
    column->addWidget(new home_sidebar_detail::ThinDivider(this));

    // Shown only while an automatic backup or sync runs: the jobs' status
    // line, and the glow line under it.
    m_activity = new QWidget(this);
    auto* activity = new QVBoxLayout(m_activity);
    activity->setContentsMargins(0, 0, 0, 0);
    activity->setSpacing(2);
    activity->addWidget(new BackgroundTaskStatusLabel(container, true, Qt::AlignRight, m_activity));
    m_glow = new MenubarGlowLine(KitColorScheme::isDarkPalette(this), true, m_activity);
    activity->addWidget(m_glow);
    column->addWidget(m_activity);

    m_menuHeading = new QLabel(this);
    m_menuHeading->setObjectName(QStringLiteral("sidebarMenuHeading"));
    QFont heading = kitFont(KitTextRole::labelSmall, font());
    heading.setWeight(QFont::DemiBold);
    m_menuHeading->setFont(heading);
    column->addWidget(m_menuHeading);
    m_menuArea = new QScrollArea(this);
    m_menuArea->setObjectName(QStringLiteral("sidebarMenuArea"));
    m_menuArea->setFrameShape(QFrame::NoFrame);
    m_menuArea->setWidgetResizable(true);
    m_menuArea->setWidget(new VelkarisMenuItems(container, VelkarisMenuItems::Mode::inlined));
    // Has to follow setWidget, which turns the background fill of its widget on. With both fills
    // off, the surface colour painted by the sidebar shows through the menu.
    m_menuArea->widget()->setAutoFillBackground(false);
    m_menuArea->viewport()->setAutoFillBackground(false);
    // The only stretch in the column: the menu takes the spare height, which holds the buttons and
    // the footer at the bottom, and scrolls when there is too little.
    column->addWidget(m_menuArea, 1);
    column->addWidget(new home_sidebar_detail::ThinDivider(this));

    m_buttons = new QWidget(this);
    // Installed on m_buttons but left empty; applyForm puts the two buttons into it.
    new QGridLayout(m_buttons);
    m_search = new HomePillButton(HomePillButton::Look::outlined, HomeIcons::pick({"search"}), 20, m_buttons);
    m_search->setObjectName(QStringLiteral("sidebarSearch"));
    m_new = new HomePillButton(HomePillButton::Look::filled, HomeIcons::pick({"add"}), 20, m_buttons);
    m_new->setObjectName(QStringLiteral("sidebarNew"));
    for (auto* b : {m_search, m_new}) b->setFullyRounded(false);
    // Both click handlers copy this handle, as the local variable is gone by the time a button is
    // clicked.
    auto router = container.read(appRouterProvider);
    connect(m_search, &QAbstractButton::clicked, this, [router] { router->push(QStringLiteral("/search")); });
    connect(m_new, &QAbstractButton::clicked, this, [router] { router->push(QStringLiteral("/capture")); });
    column->addWidget(m_buttons);

    m_footer = new MenuBrandFooter(false, openLinksThrough(container), this);
    column->addWidget(m_footer);

    watchProvider(container, backgroundTaskActivityProvider, this, [this] { refreshActivity(); });
    // Sets the starting state directly, so the row is right before any change is reported.
    refreshActivity();
    retranslate();
    applyForm();
}

void HomeSidebar::setCurrent(HomeView view) { m_switcher->setCurrent(view); }

// Independent of the compact limit: at 600 the full form has the footer, at 500 the compact form
// still has it, and at 420 it is gone.
bool HomeSidebar::showsFooter() const { return height() >= kFooterFrom; }

void HomeSidebar::refreshActivity() {
    const auto& a = m_container.read(backgroundTaskActivityProvider)->state();
    // One running job is enough; the row disappears only when both have stopped.
    const bool running = a.autoBackupRunning || a.autoSyncRunning;
    m_activity->setVisible(running);
    m_glow->setActive(running);
}

void HomeSidebar::applyForm() {
    // A height of zero counts as the full form.
    const bool compact = height() > 0 && height() < kCompactBelow;
    m_compact = compact;
    m_header->setCompact(compact);
    m_switcher->setForm(compact ? Qt::Horizontal : Qt::Vertical, compact);
    auto* grid = static_cast<QGridLayout*>(m_buttons->layout());
    // Removing a button from the grid neither deletes nor hides it: it stays a child of m_buttons
    // and gets its new cell below. On the first call there is nothing to remove.
    grid->removeWidget(m_search);
    grid->removeWidget(m_new);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const int icon = compact ? 18 : 20;
    for (auto* b : {m_search, m_new}) {
        b->setIconSize(icon);
        b->setPadding(compact ? 10 : 16, compact ? 8 : 11);
    }
    if (compact) {
        grid->addWidget(m_search, 0, 0);
        grid->addWidget(m_new, 0, 1);
        grid->setColumnStretch(0, 1);
        grid->setColumnStretch(1, 1);
    } else {
        grid->addWidget(m_search, 0, 0);
        grid->addWidget(m_new, 1, 0);
        // The compact form gave the second column a stretch of 1. Left in place, the now empty
        // column would keep claiming half of the width.
        grid->setColumnStretch(1, 0);
    }
    m_footer->setVisible(showsFooter());
    // The window may paint before the posted layout request arrives (the
    // sidebar first takes its real height while it is being shown): lay the
    // new form out at once, or that frame shows the footer at the top, over
    // the logo, and the buttons squeezed into the old row's height.
    grid->activate();
    // The outer column follows the grid, whose rows decide how tall the button box is.
    layout()->activate();
}

void HomeSidebar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool compact = height() < kCompactBelow;
    // Going from 600 to 500 changes the form, from 500 to 420 only the footer. While the sidebar
    // is hidden isVisible() is false too, so applyForm may run again without need; it then just
    // rebuilds the same arrangement.
    if (compact != m_compact || m_footer->isVisible() != showsFooter()) applyForm();
}

void HomeSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

// Also run on a palette change: the heading's colour is set explicitly and would otherwise stay
// that of the old theme.
void HomeSidebar::retranslate() {
    m_menuHeading->setText(tr("Menu"));
    QPalette pal = m_menuHeading->palette();
    pal.setColor(QPalette::WindowText, KitColorScheme::of(this).onSurfaceVariant());
    m_menuHeading->setPalette(pal);
    m_search->setText(tr("Search"));
    m_new->setText(tr("New"));
    QFont f = font();
    f.setPixelSize(14);
    f.setWeight(QFont::DemiBold);
    m_search->setTextFont(f);
    m_new->setTextFont(f);
}

void HomeSidebar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        retranslate();
        // The glow line is told about dark or light only here and in its constructor, so a theme
        // change has to be passed on.
        m_glow->setDark(KitColorScheme::isDarkPalette(this));
    }
}

} // namespace velkaris
