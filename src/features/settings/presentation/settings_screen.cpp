// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "settings_screen.h"

#include "core/di/provider_watch.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/security/developer_mode.h"
#include "core/settings/app_version_info.h"
#include "core/settings/display_preferences.h"
#include "core/settings/home_start_view_notifier.h"
#include "core/theme/theme_mode_notifier.h"
#include "features/birthdays/data/birthdays_list_enabled_notifier.h"
#include "features/email/data/email_import_providers.h"
#include "features/mindmap/data/map_representation_notifiers.h"
#include "features/settings/domain/settings_value_texts.h"
#include "features/todo/data/todo_providers.h"
#include "features/wordcloud/data/word_cloud_color_mode_notifier.h"
#include "hidden_dev_unlock_version_tile.h"
#include "security_administration_section.h"
#include "segmented_icon_choice.h"
#include "settings_switch_row.h"
#include "shared/widgets/app_logo.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/settings_category_section.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace velkaris {

namespace settings_screen_impl {

// The tile is made without a parent; the caller has to put it into a section's row list.
SettingsNavigationTile* navigationRow(const QString& icon, const QString& title, const QString& subtitle,
                                      std::function<void()> onTap) {
    SettingsNavigationTile::Config config;
    config.icon = icon;
    config.title = title;
    config.subtitle = subtitle;
    config.onTap = std::move(onTap);
    return new SettingsNavigationTile(config);
}

// A row whose end holds a choice instead of a chevron.
SettingsNavigationTile* choiceRow(const QString& icon, const QString& title, const QString& subtitle,
                                  QWidget* choice) {
    // No onTap is set here: the choice widget at the end of the row handles its own clicks.
    SettingsNavigationTile::Config config;
    config.icon = icon;
    config.title = title;
    config.subtitle = subtitle;
    config.trailing = choice;
    return new SettingsNavigationTile(config);
}

// The order of the appearance segments. It is read both ways, from the stored mode to a segment
// index and from a clicked index back to a mode, so a change here needs the same change in the
// segment list of rebuildGeneral().
constexpr ThemeMode kThemeOrder[] = {ThemeMode::system, ThemeMode::light, ThemeMode::dark};

} // namespace settings_screen_impl
using namespace settings_screen_impl;

// Builds the page once from the current provider values and then ties each group of providers to
// the rebuild of the sections that show them. A rebuild reads its values from the container again,
// so the watch callbacks need no arguments.
SettingsScreen::SettingsScreen(ProviderContainer& container, QWidget* parent) : SettingsPage(container, parent) {
    setObjectName(QStringLiteral("settingsScreen"));
    document()->setObjectName(QStringLiteral("settingsScroll"));
    body()->setContentsMargins(0, 8, 0, 24);

    // The security section keeps its own state (what the stores answered, a
    // running erase); it is made once and never rebuilt by the page.
    m_security = new SecurityAdministrationSection(container, this);
    // Has to follow the creation of m_security, which rebuildAll() places in the column.
    rebuildAll();

    // One callback serves all the values shown under General: whichever of them changes, the whole
    // section is built anew.
    const auto general = [this] { rebuildGeneral(); };
    watchProvider(container, localeProvider, this, general);
    watchProvider(container, themeModeProvider, this, general);
    watchProvider(container, homeStartViewProvider, this, general);
    watchProvider(container, graphAnimationsEnabledProvider, this, general);
    watchProvider(container, enabledMapRepresentationsProvider, this, general);
    watchProvider(container, wordCloudColorModeProvider, this, general);
    watchProvider(container, showTrashedEntriesProvider, this, general);
    // The email switch and the waiting count both shape the Configuration row, so they belong to
    // this group as well.
    const auto extended = [this] { rebuildExtended(); };
    watchProvider(container, todoListEnabledProvider, this, extended);
    watchProvider(container, birthdaysListEnabledProvider, this, extended);
    watchProvider(container, emailImportEnabledProvider, this, extended);
    watchProvider(container, pendingEmailCountProvider, this, extended);
    // About is rebuilt too because its version tile is constructed with a value taken from the
    // developer access.
    const auto developer = [this] {
        rebuildProofAndDevelopment();
        rebuildAbout();
    };
    watchProvider(container, developerModeSnapshotProvider, this, developer);
    watchProvider(container, developerModeToggleProvider, this, developer);
    watchProvider(container, appVersionProvider, this, [this] { rebuildAbout(); });
}

// On the first run the sections add themselves to an empty column, so the order of these calls is
// the order on the page. Later runs replace each section where it stands, and the security
// section, already in the column, is left in its place.
void SettingsScreen::rebuildAll() {
    setTitle(tr("Settings"));
    rebuildGeneral();
    rebuildExtended();
    rebuildProofAndDevelopment();
    if (body()->indexOf(m_security) < 0) body()->addWidget(m_security);
    rebuildAbout();
}

// Walks the column, so the result has the order seen on the page. The security widget is only a
// wrapper and contributes the section inside it. The zero-height widget that holds the place of a
// locked Development section fails the cast and is left out.
QList<SettingsCategorySection*> SettingsScreen::sections() const {
    QList<SettingsCategorySection*> out;
    for (int i = 0; i < body()->count(); ++i) {
        QWidget* w = body()->itemAt(i)->widget();
        if (w == m_security)
            out << m_security->section();
        else if (auto* s = qobject_cast<SettingsCategorySection*>(w))
            out << s;
    }
    return out;
}

// Compares with the title as displayed, so the argument must be in the current language. The
// search goes down through nested widgets and therefore also finds the indented Configuration row.
// The first match in page order wins; a title that is not shown gives null.
SettingsNavigationTile* SettingsScreen::row(const QString& title) const {
    for (SettingsCategorySection* s : sections()) {
        for (auto* tile : s->findChildren<SettingsNavigationTile*>()) {
            if (tile->titleLabel()->text() == title) return tile;
        }
    }
    return nullptr;
}

QCheckBox* SettingsScreen::switchOf(const QString& title) const { return SettingsSwitchRow::switchOf(row(title)); }

QCheckBox* SettingsScreen::backupReminderSwitch() const { return m_security->backupReminderSwitch(); }

// Empty while email import is off, since the Configuration row does not exist then.
QString SettingsScreen::emailConfigurationSubtitle() const {
    return m_emailConfig ? m_emailConfig->subtitleLabel()->text() : QString();
}

void SettingsScreen::push(const QString& route) {
    // Without a router in the container the tap does nothing.
    if (auto router = m_container.read(appRouterProvider)) router->push(route);
}

// Makes a complete new section from the current values and swaps it for the old one. The two
// choice pointers are overwritten on the way, so a pointer taken from them earlier is good only
// until the old section is deleted.
void SettingsScreen::rebuildGeneral() {
    ProviderContainer& c = m_container;
    QList<QWidget*> rows;
    rows << navigationRow(QStringLiteral("language"), tr("Language"),
                          SettingsValueTexts::language(c.read(localeProvider)->state()),
                          [this] { push(QStringLiteral("/settings/language")); });

    const ThemeMode theme = c.read(themeModeProvider)->state();
    // Turns the stored mode into its place in kThemeOrder: dark gives 2 and so checks the third
    // segment. Clicking the second segment later hands back 1, which kThemeOrder maps to light.
    int themeIndex = 0;
    for (int i = 0; i < 3; ++i)
        if (kThemeOrder[i] == theme) themeIndex = i;
    // The segments must stand in the order of kThemeOrder, as only their index passes between the
    // two.
    m_appearance = new SegmentedIconChoice(
        {{QStringLiteral("brightness_auto"), tr("Follow system appearance")},
         {QStringLiteral("light_mode"), tr("Light")},
         {QStringLiteral("dark_mode"), tr("Dark")}},
        themeIndex, [this](int i) {
            auto notifier = m_container.read(themeModeProvider);
            // The callback captures the page and not the choice widget, because saving the mode
            // may rebuild this section and replace the very widget that was clicked.
            [[maybe_unused]] auto t = SettingsSwitchRow::reportFailure(this, notifier->setThemeMode(kThemeOrder[i]));
        });
    m_appearance->setObjectName(QStringLiteral("settingsAppearanceChoice"));
    rows << choiceRow(QStringLiteral("contrast"), tr("Appearance"), SettingsValueTexts::themeMode(theme), m_appearance);

    const HomeView start = c.read(homeStartViewProvider)->state();
    // These segments must follow the page order of HomeViews: pageIndex() picks the checked one,
    // and atPage() turns a clicked index back into a view.
    m_startView = new SegmentedIconChoice(
        {{QStringLiteral("dashboard"), tr("Topics")},
         {QStringLiteral("cloud"), tr("Cloud")},
         {QStringLiteral("hub"), tr("Graphs")},
         {QStringLiteral("view_list"), tr("List")}},
        HomeViews::pageIndex(start), [this](int i) {
            auto notifier = m_container.read(homeStartViewProvider);
            [[maybe_unused]] auto t = SettingsSwitchRow::reportFailure(this, notifier->setStartView(HomeViews::atPage(i)));
        });
    m_startView->setObjectName(QStringLiteral("settingsStartViewChoice"));
    rows << choiceRow(QStringLiteral("home"), tr("Start view"), SettingsValueTexts::startView(start), m_startView);

    rows << SettingsSwitchRow::create(QStringLiteral("animation"), tr("Graph animations"),
                                      tr("Animate graph views when they appear"),
                                      c.read(graphAnimationsEnabledProvider)->state(), [this](bool on) {
                                          return m_container.read(graphAnimationsEnabledProvider)->setEnabled(on);
                                      });
    rows << navigationRow(QStringLiteral("hub"), tr("Graph views"),
                          SettingsValueTexts::enabledGraphViews(c.read(enabledMapRepresentationsProvider)->state()),
                          [this] { push(QStringLiteral("/settings/graph-views")); });
    rows << navigationRow(QStringLiteral("palette"), tr("Word cloud colors"),
                          SettingsValueTexts::colorMode(c.read(wordCloudColorModeProvider)->state()),
                          [this] { push(QStringLiteral("/settings/word-cloud-colors")); });
    rows << SettingsSwitchRow::create(QStringLiteral("delete"), tr("Show trashed entries"),
                                      tr("Include entries in the trash in home views"),
                                      c.read(showTrashedEntriesProvider)->state(), [this](bool on) {
                                          return m_container.read(showTrashedEntriesProvider)->setEnabled(on);
                                      });
    auto* section = new SettingsCategorySection(tr("General"), rows);
    section->setObjectName(QStringLiteral("settingsGeneral"));
    // The swap needs the old pointer, so the member is updated only afterwards.
    replaceInBody(m_general, section);
    m_general = section;
}

// Like General, but the number of rows varies: the Configuration row is there only while email
// import is on.
void SettingsScreen::rebuildExtended() {
    ProviderContainer& c = m_container;
    const bool emailOn = c.read(emailImportEnabledProvider)->state();
    const int waiting = c.read(pendingEmailCountProvider)->state();
    QList<QWidget*> rows;
    rows << SettingsSwitchRow::create(QStringLiteral("checklist"), tr("TODO list"),
                                      tr("Collect entries tagged TODO on a checklist page"),
                                      c.read(todoListEnabledProvider)->state(), [this](bool on) {
                                          return m_container.read(todoListEnabledProvider)->setEnabled(on);
                                      });
    rows << SettingsSwitchRow::create(QStringLiteral("cake"), tr("Birthdays"),
                                      tr("Collect entries tagged BIRTHDAY on a calendar page"),
                                      c.read(birthdaysListEnabledProvider)->state(), [this](bool on) {
                                          return m_container.read(birthdaysListEnabledProvider)->setEnabled(on);
                                      });
    auto* emailRow = SettingsSwitchRow::create(QStringLiteral("mail"), tr("Email import"),
                                               tr("Forward emails into entries via IMAP (read-only)"), emailOn,
                                               [this](bool on) {
                                                   return m_container.read(emailImportEnabledProvider)->setEnabled(on);
                                               });
    rows << emailRow;
    m_emailSwitch = SettingsSwitchRow::switchOf(emailRow);
    // Each rebuild makes a new switch, so the object name has to be set again every time.
    m_emailSwitch->setObjectName(QStringLiteral("settingsEmailImportSwitch"));

    // The previous tile goes away with the old section. Without this reset, turning the import off
    // would leave emailConfigurationSubtitle() reading a tile that is being deleted.
    m_emailConfig = nullptr;
    if (emailOn) {
        SettingsNavigationTile::Config configRow;
        // No icon: its space keeps the texts under the switch row's texts.
        configRow.leading = new QWidget;
        configRow.title = tr("Configuration");
        // With 0 waiting the row shows the setup hint; with 3 it shows "3 email(s) waiting for
        // import".
        configRow.subtitle = waiting < 1 ? tr("Configure IMAP account and whitelist")
                                         : tr("%1 email(s) waiting for import").arg(waiting);
        configRow.onTap = [this] { push(QStringLiteral("/settings/email")); };
        m_emailConfig = new SettingsNavigationTile(configRow);
        m_emailConfig->setObjectName(QStringLiteral("settingsEmailConfiguration"));
        // The indent is the left margin of a plain wrapper widget, and it is the wrapper that goes
        // into the row list. m_emailConfig still points at the tile inside.
        auto* indented = new QWidget;
        auto* indent = new QHBoxLayout(indented);
        indent->setContentsMargins(kSubRowIndent, 0, 0, 0);
        indent->addWidget(m_emailConfig);
        rows << indented;
    }
    auto* section = new SettingsCategorySection(tr("Extended features"), rows);
    section->setObjectName(QStringLiteral("settingsExtended"));
    replaceInBody(m_extended, section);
    m_extended = section;
}

// Two conditions are at work here. The unlocked flag decides whether the Development section
// exists, while isActive() decides whether the proof monitoring row and the tools inside
// Development are shown. When access is unlocked but not active, the section holds just the switch
// and the lock row, so the mode can still be turned on from there.
void SettingsScreen::rebuildProofAndDevelopment() {
    const DeveloperModeSnapshot snapshot = m_container.read(developerModeSnapshotProvider)->state();
    const bool active = snapshot.isActive();

    QList<QWidget*> proofRows;
    proofRows << navigationRow(QStringLiteral("account_circle"), tr("Identity"),
                               tr("Your blockchain identity for proofs"),
                               [this] { push(QStringLiteral("/settings/identity")); });
    if (active) {
        proofRows << navigationRow(QStringLiteral("monitor_heart"), tr("Proof monitoring"),
                                   tr("Paymaster balance and proof costs"),
                                   [this] { push(QStringLiteral("/settings/proof-monitoring")); });
    }
    auto* proof = new SettingsCategorySection(tr("Proof"), proofRows);
    proof->setObjectName(QStringLiteral("settingsProof"));
    // Proof is put in place first, because a new Development section takes its position from
    // m_proof.
    replaceInBody(m_proof, proof);
    m_proof = proof;

    // The section is there while access is unlocked, whatever the switch says.
    QWidget* development = nullptr;
    // Cleared first, since the row is made again only when access is unlocked and the mode active;
    // otherwise the pointer would outlive its tile.
    m_analyzeBackup = nullptr;
    if (snapshot.access.unlocked) {
        QList<QWidget*> rows;
        // The subject is optional and may also be empty; in both cases the general description is
        // shown, so the text never ends after "Unlocked for".
        const QString switchSubtitle =
            snapshot.access.subject && !snapshot.access.subject->isEmpty()
                ? tr("Unlocked for ") + *snapshot.access.subject
                : tr("Show advanced proof tools (verify, export)");
        rows << SettingsSwitchRow::create(QStringLiteral("developer_mode"), tr("Developer mode"), switchSubtitle,
                                          m_container.read(developerModeToggleProvider)->state(), [this](bool on) {
                                              return m_container.read(developerModeToggleProvider)->setEnabled(on);
                                          });
        if (active) {
            m_analyzeBackup = navigationRow(QStringLiteral("analytics"), tr("Analyze backup"),
                                            tr("Inspect .tarvo contents without importing (developer mode)"),
                                            [this] { push(QStringLiteral("/settings/backup-analyze")); });
            m_analyzeBackup->setObjectName(QStringLiteral("settingsAnalyzeBackup"));
            rows << m_analyzeBackup;
            rows << navigationRow(QStringLiteral("build"), tr("Maintenance"),
                                  tr("Database cleanup and duplicate review (developer mode)"),
                                  [this] { push(QStringLiteral("/settings/maintenance")); });
        }
        SettingsNavigationTile::Config lock;
        lock.icon = QStringLiteral("lock");
        lock.title = tr("Lock developer tools");
        lock.subtitle = tr("Removes the unlock from this device. Tap the version five times to unlock again.");
        lock.trailing = nullptr;
        // A QCoro task starts at the call and runs on after its Task object is gone, so the tap
        // handler can return without waiting for it.
        lock.onTap = [this] { [[maybe_unused]] auto t = lockDeveloperTools(); };
        rows << new SettingsNavigationTile(lock);
        development = new SettingsCategorySection(tr("Development"), rows);
        development->setObjectName(QStringLiteral("settingsDevelopment"));
    } else {
        development = new QWidget;
        development->setFixedHeight(0);
    }
    // It stands right after the proof section.
    if (m_development) {
        // Development was placed by an earlier run, so the swap keeps it right behind Proof.
        replaceInBody(m_development, development);
    } else {
        // On the first run the column holds General, Extended and Proof at 0 to 2, so this inserts
        // at 3. Inserting also gives the widget a parent before setVisible() below; a QWidget
        // shown without one would open as a window of its own.
        body()->insertWidget(body()->indexOf(m_proof) + 1, development);
    }
    // An empty stand-in takes no room: the column's spacing would show it.
    development->setVisible(snapshot.access.unlocked);
    m_development = development;
}

// Removes the unlock and confirms it once that is done. The rows are not touched here; rebuilding
// them is left to the watches on the developer providers. If clearing the unlock throws, the await
// passes the exception on and no confirmation appears.
QCoro::Task<> SettingsScreen::lockDeveloperTools() {
    // The page can be closed while the coroutine is suspended. The guarded pointer then turns
    // null, and the message, which needs a living page, is skipped.
    QPointer<SettingsScreen> self(this);
    // The local shared pointer keeps the notifier alive until the clearing has finished, even if
    // the container lets go of it meanwhile.
    std::shared_ptr<DevUnlockNotifier> access = m_container.read(developerAccessProvider);
    auto locking = access->clearUnlock();
    co_await std::move(locking);
    if (self) AppSnackBar::show(this, tr("Developer tools locked."));
}

void SettingsScreen::rebuildAbout() {
    QList<QWidget*> rows;
    SettingsNavigationTile::Config about;
    // The logo takes the size of the row icons, so this row's texts line up with those of the rows
    // below.
    about.leading = new AppLogo(SettingsNavigationTile::kIconSize);
    about.title = tr("About Velkaris");
    about.subtitle = tr("Local-first · end-to-end encrypted · provable notes");
    about.onTap = [this] { push(QStringLiteral("/settings/about")); };
    rows << new SettingsNavigationTile(about);
    rows << navigationRow(QStringLiteral("help"), tr("Help & FAQ"),
                          tr("How Velkaris works and answers to common questions"),
                          [this] { push(QStringLiteral("/settings/help")); });
    // Read anew on each rebuild, because the version tile gets the unlock requirement as a
    // constructor argument. A change in access therefore reaches it through a new tile.
    const DeveloperAccess access = m_container.read(developerAccessProvider)->accessOrLocked();
    m_version = new HiddenDevUnlockVersionTile(m_container,
                                               appVersionRowText(m_container.read(appVersionProvider)->state()),
                                               access.requiresStoreUnlock());
    rows << m_version;
    auto* section = new SettingsCategorySection(tr("About"), rows);
    section->setObjectName(QStringLiteral("settingsAbout"));
    replaceInBody(m_about, section);
    m_about = section;
}

void SettingsScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The texts are translated when the rows are built, so a language change needs every section
    // of the page made again, along with the page title.
    if (event->type() == QEvent::LanguageChange) rebuildAll();
}

namespace settings_screen_detail {
// A namespace-level constant, so it is constructed during static initialisation, before any screen
// is asked for. The factory makes the screen without a parent, which leaves ownership to its
// caller.
const ScreenRegistry::Registration kSettingsRoute{
    "settings", [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new SettingsScreen(container); }};
} // namespace settings_screen_detail

} // namespace velkaris
