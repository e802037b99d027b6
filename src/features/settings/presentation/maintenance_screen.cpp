// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "maintenance_screen.h"

#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "entries_cleanup_flow.h"
#include "maintenance_actions.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/settings_category_section.h"
#include "shared/widgets/settings_document_layout.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velkaris {

// Creates the parts that last as long as the screen: the bar, the intro label and the scrolling
// column. Their texts and all the tiles come from rebuild(), so that a language change can renew
// them.
MaintenanceScreen::MaintenanceScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("maintenanceScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    bar->addWidget(new BackAction(container, this));
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);

    auto* body = new QWidget(this);
    m_sections = new QVBoxLayout(body);
    m_sections->setContentsMargins(0, 8, 0, 24);
    m_sections->setSpacing(24);
    m_intro = new QLabel(body);
    m_intro->setObjectName(QStringLiteral("maintenanceIntro"));
    m_intro->setWordWrap(true);
    m_sections->addWidget(m_intro);
    // The stretch stays behind the sections, which rebuild() inserts between it and the intro, and
    // keeps them at the top.
    m_sections->addStretch(1);
    auto* document = new SettingsDocumentLayout({body}, this);
    document->setObjectName(QStringLiteral("maintenanceScroll"));
    column->addWidget(document, 1);
    // Needs m_title, m_intro and m_sections, so it has to follow their creation.
    rebuild();
}

// Runs once from the constructor and again on each language change. tr() gives the text for the
// language of the moment, so the tiles are built anew instead of being updated in place.
void MaintenanceScreen::rebuild() {
    m_title->setTitle(tr("Maintenance"));
    m_intro->setText(tr("Consolidated developer tools for entry normalization, duplicate review, and attachment "
                        "cleanup. The same actions remain available in Search and Sync where convenient."));
    QPalette ip = m_intro->palette();
    ip.setColor(QPalette::WindowText, KitColorScheme::of(this).onSurfaceVariant());
    m_intro->setPalette(ip);
    // deleteLater() leaves the old section alive until control returns to the event loop. It is
    // taken out of the layout and hidden first, so that it does not show among the new sections in
    // the meantime.
    for (QWidget* old : m_built) {
        m_sections->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    m_built.clear();

    using Action = QCoro::Task<> (*)(QWidget*, ProviderContainer&);
    // The object name and the icon name are fixed identifiers, while title and subtitle arrive
    // already translated.
    auto tile = [this](const char* name, const char* icon, const QString& title, const QString& subtitle,
                       std::function<void()> onTap) -> QWidget* {
        SettingsNavigationTile::Config c;
        c.icon = QString::fromLatin1(icon);
        c.title = title;
        c.subtitle = subtitle;
        c.onTap = std::move(onTap);
        auto* row = new SettingsNavigationTile(c);
        row->setObjectName(QString::fromLatin1(name));
        return row;
    };
    // Turns an action into a tap handler. The actions share one signature, so a plain function
    // pointer is enough, and a new one has to match it. The task object ends with the handler, but
    // the QCoro coroutine continues; the screen is passed as its context.
    auto runs = [this](Action action) {
        return [this, action] { [[maybe_unused]] auto task = action(this, m_container); };
    };

    QList<QWidget*> sections;
    sections << new SettingsCategorySection(
        tr("Entries"),
        {tile("maintenanceCleanupEntries", "cleaning_services", tr("Clean up entries"),
              tr("Normalize tags and move embedded metadata into the metadata field."), runs(&runEntriesCleanup)),
         tile("maintenanceReviewDuplicates", "content_copy", tr("Review duplicate entries"),
              tr("Find and merge entries with the same UUID or fingerprint."),
              runs(&MaintenanceActions::runDuplicateReview)),
         tile("maintenanceCompactRevisions", "layers_clear", tr("Compact revision copies"),
              tr("Keep only the latest editable copy per proven entry and delete stale revision rows."),
              runs(&MaintenanceActions::runRevisionCompaction))});
    sections << new SettingsCategorySection(
        tr("Demo data"),
        {tile("maintenanceBundledDemo", "auto_awesome", tr("Load sample demo entries"),
              tr("Choose a packaged sample (10, 25, or 50 entries) for store snapshots."),
              runs(&MaintenanceActions::runLoadBundledDemoData)),
         tile("maintenanceDemoCsv", "upload_file", tr("Import demo CSV…"),
              tr("Pick a CSV generated for screenshots or QA."), runs(&MaintenanceActions::runLoadDemoDataFromFile))});
    sections << new SettingsCategorySection(
        tr("Attachments"),
        {tile("maintenanceAttachmentCleanup", "attach_file", tr("Clean duplicate attachments"),
              tr("Developer tool: removes duplicate attachment rows per entry."),
              runs(&MaintenanceActions::runAttachmentCleanup)),
         tile("maintenanceOptimizeImages", "photo_size_select_large", tr("Optimize image attachments"),
              tr("Scale images to max. 1200 px and store as compressed WebP."),
              runs(&MaintenanceActions::runImageAttachmentOptimization))});
    // This tile opens another screen through the router and starts no job, so it has a handler of
    // its own. The router is read when the tile is tapped, not when it is built.
    sections << new SettingsCategorySection(
        tr("Proof"), {tile("maintenanceVerifyProof", "verified", tr("Verify proof"),
                           tr("Check a proof against the blockchain"), [this] {
                               m_container.read(appRouterProvider)->push(QStringLiteral("/proof/verify"));
                           })});
    // The intro is at index 0, so the four sections go to 1, 2, 3 and 4 and the stretch moves from
    // 1 to 5. The old sections were removed above, which makes the positions the same on every
    // rebuild.
    int at = m_sections->indexOf(m_intro) + 1;
    for (QWidget* section : sections) m_sections->insertWidget(at++, section);
    // Remembered so that the next rebuild can remove exactly these widgets and leave the intro and
    // the stretch alone.
    m_built = sections;
}

// Fills the whole area with the surface colour, which is looked up at each paint and so follows
// the current scheme.
void MaintenanceScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

// The base class handles the event first; other kinds of change do not rebuild the tiles.
void MaintenanceScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) rebuild();
}

namespace maintenance_screen_detail {
// Constructed during static initialization, so no call is needed to register the screen. The
// factory captures nothing and receives the container only when the route is opened; it passes no
// parent, which leaves placing the widget to its caller.
const ScreenRegistry::Registration kMaintenanceRoute{
    "settingsMaintenance",
    [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new MaintenanceScreen(container); }};
} // namespace maintenance_screen_detail

} // namespace velkaris
