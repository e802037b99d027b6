// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "backup_screen.h"

#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/security/developer_mode.h"
#include "core/backup/backup_password_storage.h"
#include "features/backup/data/backup_preferences.h"
#include "features/backup/data/backup_registry.h"
#include "features/backup/data/backup_service.h"
#include "core/backup/tarvo_format_exception.h"
#include "features/backup/domain/backup_export_exception.h"
#include "features/backup/domain/backup_import_exception.h"
#include "features/backup/presentation/backup_action_button.h"
#include "features/backup/presentation/backup_analyze_screen.h"
#include "features/backup/presentation/backup_export_flow.h"
#include "features/backup/presentation/backup_import_flow.h"
#include "features/backup/presentation/backup_known_file_list.h"
#include "features/backup/presentation/backup_texts.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/password_row.h"
#include "shared/widgets/periodic_interval_dropdown.h"
#include "shared/widgets/settings_category_section.h"
#include "shared/widgets/settings_document_card.h"
#include "shared/widgets/settings_document_layout.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace backup_screen_detail {

QLabel* wrappedLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    return label;
}

// A checkbox with its explaining line under the text.
QWidget* checkRow(QCheckBox*& box, QLabel*& line, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    box = new QCheckBox(row);
    line = wrappedLabel(row);
    line->setContentsMargins(26, 0, 0, 0);
    column->addWidget(box);
    column->addWidget(line);
    return row;
}

// Cuts the path at its last slash: "/home/docs/a.tarvo" gives "/home/docs". A name without a slash
// (index -1) and a file directly under the root (index 0) both give an empty string, which
// saveBackup takes as no folder to remember.
QString folderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QString();
    return path.left(slash);
}

} // namespace backup_screen_detail

// Takes the shared services from the container once and keeps them; the container itself is held
// by reference and must outlive the screen. buildUi comes first because the developer-mode handler
// and setMode touch the widgets it creates. Ending with setMode(save) also starts the first
// loadState, which fills in counts, files and the remembered password.
BackupScreen::BackupScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_passwords(container.read(backupPasswordStorageProvider)),
      m_prefs(container.read(backupPreferencesProvider)), m_registry(container.read(backupRegistryProvider)),
      m_service(container.read(backupServiceProvider)),
      m_developerMode(container.read(effectiveDeveloperModeProvider)) {
    setObjectName(QStringLiteral("backupScreen"));
    buildUi();
    connect(m_developerMode.get(), &NotifierBase::changed, this, [this] {
        m_analyze->setVisible(m_developerMode->state());
        // Cards receive the developer flag as a plain value when they are made, so a change means
        // making them again from the same paths.
        showKnownBackups(m_known->paths());
    });
    setMode(Mode::save);
}

BackupScreen::~BackupScreen() = default;

// Creates the widgets and wires them, leaving their texts to retranslate. The save and restore
// parts are both built here and placed on the same page; setMode decides which one is visible.
void BackupScreen::buildUi() {
    using namespace backup_screen_detail;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_back = new BackAction(m_container, this);
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);

    m_intro = wrappedLabel(this);

    auto* toggle = new QWidget(this);
    auto* toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(0, 10, 0, 14);
    toggleRow->setSpacing(0);
    auto* group = new QButtonGroup(toggle);
    group->setExclusive(true);
    for (QPushButton** button : {&m_saveMode, &m_restoreMode}) {
        *button = new QPushButton(toggle);
        (*button)->setCheckable(true);
        (*button)->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        (*button)->setMinimumHeight(40);
        group->addButton(*button);
        toggleRow->addWidget(*button);
    }
    m_saveMode->setObjectName(QStringLiteral("backupSaveMode"));
    m_restoreMode->setObjectName(QStringLiteral("backupRestoreMode"));
    // setChecked does not emit clicked, so setMode can set the buttons without calling itself.
    // Clicking the mode already shown runs setMode again, which for saving means a fresh
    // loadState.
    connect(m_saveMode, &QPushButton::clicked, this, [this] { setMode(Mode::save); });
    connect(m_restoreMode, &QPushButton::clicked, this, [this] { setMode(Mode::restore); });

    // Privacy: the password and whether to remember it.
    m_passwordRow = new PasswordRow(this);
    m_passwordRow->setContentsMargins(12, 10, 12, 6);
    m_password = m_passwordRow->field();
    m_password->setObjectName(QStringLiteral("backupPassword"));
    // Typing clears the error; Enter starts nothing.
    m_passwordError = m_passwordRow->errorLine();
    m_passwordError->setObjectName(QStringLiteral("backupPasswordError"));
    QWidget* rememberRow = checkRow(m_remember, m_rememberLine, this);
    // Checked before the signal is connected; the other way round, building the screen would run
    // onRememberChanged with an empty password field.
    m_remember->setChecked(true);
    connect(m_remember, &QCheckBox::toggled, this, &BackupScreen::onRememberChanged);
    m_privacy = new SettingsCategorySection(QString(), {m_passwordRow, rememberRow}, this);

    // Save: what the backup holds, where it went last, the schedule.
    m_savePart = new QWidget(this);
    auto* saveColumn = new QVBoxLayout(m_savePart);
    saveColumn->setContentsMargins(0, 0, 0, 0);
    saveColumn->setSpacing(0);
    auto* counts = new QWidget;
    auto* countsColumn = new QVBoxLayout(counts);
    countsColumn->setContentsMargins(16, 12, 16, 8);
    countsColumn->setSpacing(4);
    m_countsLine = wrappedLabel(counts);
    m_countsLine->setObjectName(QStringLiteral("backupCountsLine"));
    m_includesLine = wrappedLabel(counts);
    m_revisionLine = wrappedLabel(counts);
    countsColumn->addWidget(m_countsLine);
    countsColumn->addWidget(m_includesLine);
    countsColumn->addWidget(m_revisionLine);
    QWidget* trashRow = checkRow(m_includeTrash, m_includeTrashLine, counts);
    trashRow->layout()->setContentsMargins(0, 6, 0, 0);
    // Only a starting value until loadState brings the stored choice. Setting it after the
    // connection could overwrite that stored choice through onIncludeTrashChanged.
    m_includeTrash->setChecked(true);
    connect(m_includeTrash, &QCheckBox::toggled, this, &BackupScreen::onIncludeTrashChanged);
    countsColumn->addWidget(trashRow);
    m_countsCard = new SettingsDocumentCard(counts, m_savePart);
    m_countsCard->hide();
    saveColumn->addWidget(m_countsCard);

    auto* location = new QWidget;
    auto* locationColumn = new QVBoxLayout(location);
    locationColumn->setContentsMargins(16, 12, 16, 12);
    locationColumn->setSpacing(6);
    m_locationHeading = new QLabel(location);
    m_location = wrappedLabel(location);
    m_location->setObjectName(QStringLiteral("backupLastLocation"));
    m_location->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_interval = new PeriodicIntervalDropdown({QString(),
                                               m_prefs->autoInterval(),
                                               [this](PeriodicInterval v) { onAutoIntervalChanged(v); },
                                               {},
                                               true},
                                              location);
    m_intervalNote = wrappedLabel(location);
    locationColumn->addWidget(m_locationHeading);
    locationColumn->addWidget(m_location);
    locationColumn->addSpacing(6);
    locationColumn->addWidget(m_interval);
    locationColumn->addWidget(m_intervalNote);
    saveColumn->addWidget(new SettingsDocumentCard(location, m_savePart));
    m_create = new BackupActionButton(QStringLiteral("upload_file"), m_savePart);
    m_create->setObjectName(QStringLiteral("backupCreate"));
    connect(m_create, &QPushButton::clicked, this, [this] {
        // The task object is dropped at the end of the lambda, but a QCoro coroutine runs on
        // without it. saveBackup therefore has to watch for the screen's destruction itself.
        auto saving = saveBackup();
        Q_UNUSED(saving);
    });
    saveColumn->addWidget(m_create);

    // Restore: the known files and the open dialog.
    m_restorePart = new QWidget(this);
    auto* restoreColumn = new QVBoxLayout(m_restorePart);
    restoreColumn->setContentsMargins(0, 0, 0, 0);
    restoreColumn->setSpacing(10);
    m_restoreText = wrappedLabel(m_restorePart);
    m_known = new BackupKnownFileList(m_restorePart);
    m_choose = new BackupActionButton(QStringLiteral("download"), m_restorePart);
    m_choose->setObjectName(QStringLiteral("backupChoose"));
    connect(m_choose, &QPushButton::clicked, this, [this] {
        auto restoring = restoreBackup();
        Q_UNUSED(restoring);
    });
    restoreColumn->addWidget(m_restoreText);
    restoreColumn->addWidget(m_known->heading());
    restoreColumn->addWidget(m_known);
    restoreColumn->addWidget(m_choose);

    m_analyze = new QPushButton(this);
    m_analyze->setObjectName(QStringLiteral("backupAnalyze"));
    m_analyze->setFlat(false);
    connect(m_analyze, &QPushButton::clicked, this, [this] { openAnalysis(std::nullopt); });
    m_analyze->setVisible(m_developerMode->state());

    auto* page =
        new SettingsDocumentLayout({m_intro, toggle, m_privacy, m_savePart, m_restorePart, m_analyze}, this);
    column->addWidget(page, 1);
    // Runs last because it reaches into the parts built above, including the list's heading and
    // the interval's combo box.
    retranslate();
}

// Sets the fixed texts, then rebuilds those composed from data: showCounts and showLocation run
// again from the values already held, so a language change needs no new count. restyle at the end
// reapplies icons and colours.
void BackupScreen::retranslate() {
    m_title->setTitle(tr("Backup"));
    m_intro->setText(
        tr("Create an encrypted .tarvo backup or restore from one. The same password is used for sync."));
    m_saveMode->setText(tr("Save"));
    m_restoreMode->setText(tr("Restore"));
    m_privacy->setTitle(tr("Privacy"));
    m_passwordRow->setCaption(tr("Backup password"));
    m_remember->setText(tr("Remember password on this device"));
    m_rememberLine->setText(tr("Stored in the device keychain or encrypted app storage."));
    m_includeTrash->setText(tr("Include trash"));
    m_includeTrashLine->setText(tr("Turn off for a slimmer backup without deleted entries"));
    m_locationHeading->setText(tr("Last save location"));
    m_interval->label()->setText(tr("Automatic backup"));
    // The texts are matched to the combo box by position, so this order must follow the order of
    // its items. The loop stops at the shorter of the two: with four texts and three items, only
    // the first three are set.
    const QStringList items{tr("Off"), tr("Every hour"), tr("Every day"), tr("Every month")};
    for (int i = 0; i < items.size() && i < m_interval->comboBox()->count(); ++i)
        m_interval->comboBox()->setItemText(i, items[i]);
    m_intervalNote->setText(tr("Runs while Velkaris is open. Keeps the two newest automatic backups; manual "
                               "backups are never deleted."));
    m_create->setLabel(tr("Create backup"));
    m_restoreText->setText(tr(
        "Select a .tarvo backup file. Entries that already exist (same content, tags, and creation time) are "
        "recognized and skipped — including when re-importing the same file."));
    m_known->heading()->setText(tr("Known backups on this device"));
    m_choose->setLabel(tr("Choose backup file"));
    m_analyze->setText(tr("Analyze backup"));
    showCounts(m_counts);
    showLocation();
    restyle();
}

// Reapplies what is derived from the colour scheme. Icons are made in a given colour and the style
// sheets carry colour values as text, so neither would follow a palette change by itself.
void BackupScreen::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_saveMode->setIcon(FontIcon::icon(u"upload_file", scheme.onSurface));
    m_restoreMode->setIcon(FontIcon::icon(u"download", scheme.onSurface));
    m_analyze->setIcon(FontIcon::icon(u"analytics", scheme.primary));
    // The application's style sheet colours labels, so colours go there too.
    for (QLabel* muted : {m_rememberLine, m_includeTrashLine, m_intervalNote}) {
        muted->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name()));
        muted->setFont(kitFont(KitTextRole::bodySmall, font()));
    }
    // The application's style sheet sets label fonts, so weight goes there too.
    for (QLabel* heading : {m_locationHeading, m_known->heading()})
        heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
    // The two modes as one segmented control; the current one filled.
    const QString segment = QStringLiteral(
        "QPushButton { border: 1px solid %1; border-radius: 0px; padding: 6px 14px; color: %2;"
        " background: transparent; }"
        "QPushButton:checked { background: %3; color: %4; }"
        "QPushButton:disabled { color: %5; }"
        "QPushButton#backupSaveMode { border-top-left-radius: 20px; border-bottom-left-radius: 20px; }"
        "QPushButton#backupRestoreMode { border-top-right-radius: 20px; border-bottom-right-radius: 20px;"
        " border-left: none; }");
    // The sheet sits on the buttons' common parent, so its id selectors can round the outer
    // corners of each button separately. The right button drops its left border so the join shows
    // one line, not two. HexArgb is needed for the disabled colour, because name() without it
    // leaves out the alpha.
    m_saveMode->parentWidget()->setStyleSheet(segment.arg(
        scheme.outline.name(), scheme.onSurface.name(), scheme.primaryContainer.name(),
        scheme.onPrimaryContainer.name(), withOpacity(scheme.onSurface, 0.38).name(QColor::HexArgb)));
}

void BackupScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// Switches the visible part and clears an old password error. Entering save mode reloads the
// stored state each time; entering restore mode shows the known files as they were last listed.
void BackupScreen::setMode(Mode mode) {
    m_mode = mode;
    // In an exclusive group Qt ignores unchecking the checked button. When leaving save mode this
    // call therefore has no effect, and the next one, checking the other button, is what clears
    // it.
    m_saveMode->setChecked(mode == Mode::save);
    m_restoreMode->setChecked(mode == Mode::restore);
    m_savePart->setVisible(mode == Mode::save);
    m_restorePart->setVisible(mode == Mode::restore);
    m_passwordError->hide();
    if (mode == Mode::save) {
        auto loading = loadState();
        Q_UNUSED(loading);
    }
}

// Reads the remembered password and the entry counts, then updates the widgets together after the
// last wait, so no half-loaded state is shown. stateLoaded is emitted on failure as well as on
// success, but m_loads counts only the successes.
QCoro::Task<> BackupScreen::loadState() {
    QPointer<BackupScreen> self(this);
    // These copies of the shared pointers live in the coroutine, so the steps between the waits
    // still work when the screen has been destroyed. Members may be touched only after the check
    // of self.
    auto passwords = m_passwords;
    auto prefs = m_prefs;
    auto registry = m_registry;
    auto service = m_service;
    try {
        auto reading = passwords->readPassword();
        const std::optional<QString> remembered = co_await std::move(reading);
        const bool includeTrash = prefs->includeTrashedInExport();
        auto counting = service->countEntryCounts(includeTrash);
        const BackupEntryCounts counts = co_await std::move(counting);
        registry->pruneStale();
        if (!self)
            co_return;
        // Taken over in one step.
        m_lastExportDirectory = prefs->lastExportDirectory();
        m_interval->setValue(prefs->autoInterval());
        m_includeTrashChoice = includeTrash;
        {
            // Without the blocker, a changed box would run onIncludeTrashChanged, which writes the
            // preference back and starts another count.
            const QSignalBlocker blocker(m_includeTrash);
            m_includeTrash->setChecked(includeTrash);
        }
        showKnownBackups(registry->paths());
        showCounts(counts);
        showLocation();
        if (remembered && !remembered->isEmpty())
            m_password->setText(*remembered);
        ++m_loads;
        Q_EMIT stateLoaded();
    } catch (...) {
        // The screen keeps what it showed.
        if (self)
            Q_EMIT self->stateLoaded();
    }
}

// Keeps the counts so that retranslate can show them again in another language. An empty optional
// hides the whole card.
void BackupScreen::showCounts(const std::optional<BackupEntryCounts>& counts) {
    m_counts = counts;
    m_countsCard->setVisible(counts.has_value());
    if (!counts)
        return;
    m_countsLine->setText(BackupTexts::countsLine(*counts));
    m_includesLine->setText(tr("This backup will include %n entries", nullptr, int(counts->total())));
    m_revisionLine->setText(BackupTexts::revisionLine(*counts));
    m_revisionLine->setVisible(counts->revisionCopies() > 0);
}

void BackupScreen::showLocation() {
    m_location->setText(m_lastExportDirectory ? *m_lastExportDirectory
                                              : tr("No location saved yet — choose one when saving."));
}

QList<BackupKnownFileCard*> BackupScreen::knownBackupCards() const { return m_known->cards(); }

// Describes to the list how to set up the card for a path. The callbacks hold a guarded pointer
// rather than this, so one that fires after the screen is gone does nothing.
void BackupScreen::showKnownBackups(const QStringList& paths) {
    QPointer<BackupScreen> self(this);
    const bool developerMode = m_developerMode->state();
    m_known->showPaths(paths, [self, developerMode](const QString& path) {
        BackupKnownFileCard::Config config;
        config.path = path;
        config.developerMode = developerMode;
        config.onRestore = [self](const QString& p) {
            if (!self)
                return;
            // The path is copied into the coroutine's own parameter. That matters because the
            // loadState after a successful restore replaces the cards, among them the one whose
            // click brought the path.
            auto restoring = self->restoreBackup(p);
            Q_UNUSED(restoring);
        };
        config.onAnalyze = [self](const QString& p) {
            if (self)
                self->openAnalysis(p);
        };
        return config;
    });
}

// Locks the controls while a save or restore runs, so neither can be started again and the mode
// buttons cannot be used. m_mode therefore still names the running job when the flag picks which
// of the two action buttons is marked busy. Clearing the flag resets both.
void BackupScreen::setBusy(bool busy) {
    m_busy = busy;
    m_back->setEnabled(!busy);
    m_saveMode->setEnabled(!busy);
    m_restoreMode->setEnabled(!busy);
    // Read-only rather than disabled: the eye button stays usable.
    m_password->setReadOnly(busy);
    m_remember->setEnabled(!busy);
    m_includeTrash->setEnabled(!busy);
    m_interval->setEnabled(!busy);
    m_interval->comboBox()->setEnabled(!busy);
    m_analyze->setEnabled(!busy);
    m_create->setBusy(busy && m_mode == Mode::save);
    m_choose->setBusy(busy && m_mode == Mode::restore);
    m_create->setEnabled(!busy);
    m_choose->setEnabled(!busy);
    m_known->setBusy(busy);
}

void BackupScreen::showPasswordProblem(const QString& message) {
    m_passwordError->setText(message);
    m_passwordError->show();
    AppSnackBar::show(this, message);
}

void BackupScreen::onIncludeTrashChanged(bool include) {
    m_includeTrashChoice = include;
    m_prefs->setIncludeTrashedInExport(include);
    auto counting = recount();
    Q_UNUSED(counting);
}

// Counts again for the current choice without the rest of loadState, so the password field and the
// file list stay untouched. A failed count leaves the earlier numbers on the card.
QCoro::Task<> BackupScreen::recount() {
    QPointer<BackupScreen> self(this);
    auto service = m_service;
    const bool include = m_includeTrashChoice;
    try {
        auto counting = service->countEntryCounts(include);
        const BackupEntryCounts counts = co_await std::move(counting);
        if (self)
            showCounts(counts);
    } catch (...) {
    }
}

// Ticking the box hands over the field's text as it is at that moment. Later edits reach the
// storage when saveBackup or restoreBackup persists the choice.
void BackupScreen::onRememberChanged(bool remember) {
    if (!remember)
        return; // a password remembered before stays until changed elsewhere
    auto storing = m_passwords->persistRememberChoice(m_password->text(), true);
    Q_UNUSED(storing);
}

void BackupScreen::onAutoIntervalChanged(PeriodicInterval interval) {
    m_prefs->setAutoInterval(interval);
    m_interval->setValue(interval);
}

void BackupScreen::openAnalysis(const std::optional<QString>& path) {
    openBackupAnalyzeScreen(m_container, path);
}

// Leaves only when the router has a page to go back to; otherwise the screen stays.
void BackupScreen::leaveScreen() {
    auto router = m_container.read(appRouterProvider);
    if (router->canPop())
        router->pop();
}

// Checks the password, persists the remember choice, runs the export flow and records the result.
// Cancelling is silent, a failure gets a notice, and only a written file reaches the registry, the
// last-backup record and the folder preference. After each wait self is checked first, since the
// screen may have been closed meanwhile.
QCoro::Task<> BackupScreen::saveBackup() {
    QPointer<BackupScreen> self(this);
    const QString password = m_password->text();
    if (password.isEmpty()) {
        showPasswordProblem(tr("Enter the backup password."));
        co_return;
    }
    if (password.size() < kMinPasswordLength) {
        showPasswordProblem(tr("Password must be at least 8 characters."));
        co_return;
    }
    m_passwordError->hide();
    auto passwords = m_passwords;
    auto registry = m_registry;
    auto prefs = m_prefs;
    // Password and choice are taken once, so the storage gets the same pair before and after the
    // export, whatever the fields hold by then.
    const bool remember = m_remember->isChecked();
    try {
        auto persisting = passwords->persistRememberChoice(password, remember);
        co_await std::move(persisting);
        if (!self)
            co_return;
        setBusy(true);
        // The day is the only variable part, so two backups on one day are offered under the same
        // name. The order of year, month and day makes the names sort by age.
        const QString name = QStringLiteral("velkaris-backup-%1.tarvo")
                                 .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        auto flow = runBackupExportToFileFlow(this, name, m_includeTrash->isChecked(), m_lastExportDirectory,
                                              password, m_service);
        const BackupExportFlowResult outcome = co_await std::move(flow);
        if (!self)
            co_return;
        if (outcome.cancelled) {
            // nothing to say
        } else if (outcome.failure) {
            try {
                std::rethrow_exception(outcome.failure);
            } catch (const BackupExportException&) {
                AppSnackBar::show(this, tr("No entries to export."));
            } catch (...) {
                AppSnackBar::show(this, BackupTexts::errorNotice(outcome.failure));
            }
        } else if (outcome.path) {
            // Registered before the reload below, so loadState finds the new file when it reads
            // the registry's paths.
            registry->registerPath(*outcome.path);
            prefs->recordSuccessfulBackup();
            const QString folder = backup_screen_detail::folderOf(*outcome.path);
            if (!folder.isEmpty()) {
                // loadState reads this preference back, so it has to be written first, or the
                // reload would bring back the old folder.
                prefs->setLastExportDirectory(folder);
                m_lastExportDirectory = folder;
                showLocation();
            }
            auto again = passwords->persistRememberChoice(password, remember);
            co_await std::move(again);
            if (!self)
                co_return;
            auto reloading = loadState();
            co_await std::move(reloading);
            if (!self)
                co_return;
            AppSnackBar::show(this, tr("Backup saved."));
        }
    } catch (...) {
        if (self)
            AppSnackBar::show(this, BackupTexts::errorNotice(std::current_exception()));
    }
    // Reached after success, cancelling and errors alike. The early returns above come either
    // before setBusy(true) or after the screen has gone.
    if (self)
        setBusy(false);
}

// Imports a backup and leaves the screen if that changed anything. There is no minimum length
// here: whether a non-empty password fits is found out by opening the file.
QCoro::Task<> BackupScreen::restoreBackup(std::optional<QString> knownPath) {
    QPointer<BackupScreen> self(this);
    const QString password = m_password->text();
    if (password.isEmpty()) {
        showPasswordProblem(tr("Enter the backup password."));
        co_return;
    }
    m_passwordError->hide();
    auto passwords = m_passwords;
    auto registry = m_registry;
    const bool remember = m_remember->isChecked();
    bool leave = false;
    try {
        // A restore remembers its password only once the file opened with it:
        // a mistyped one must never replace the password that automatic
        // backups are written with.
        setBusy(true);
        auto flow = runBackupImportFlow(this, knownPath, password, m_container, m_service);
        const BackupImportFlowResult outcome = co_await std::move(flow);
        if (!self)
            co_return;
        if (outcome.cancelled) {
            // nothing to say
        } else if (outcome.failure) {
            try {
                // Of the failures, only a format error may be due to the password, so it alone is
                // also shown at the password field; the others get just the snack bar.
                std::rethrow_exception(outcome.failure);
            } catch (const TarvoFormatException&) {
                showPasswordProblem(tr("Wrong password or corrupted backup file."));
            } catch (const BackupImportException&) {
                AppSnackBar::show(this, tr("Not a valid Velkaris backup."));
            } catch (...) {
                AppSnackBar::show(this, BackupTexts::errorNotice(outcome.failure));
            }
        } else if (outcome.result) {
            // The reference points into outcome, which lives in the coroutine frame, so it stays
            // valid across the waits below.
            const BackupImportResult& r = *outcome.result;
            if (outcome.path && !outcome.path->isEmpty())
                registry->registerPath(*outcome.path);
            auto again = passwords->persistRememberChoice(password, remember);
            co_await std::move(again);
            if (!self)
                co_return;
            // With 3 imported and 12 duplicates, the inner tr forms "12 duplicates skipped." in
            // the right plural, and the whole reads "3 imported, 12 duplicates skipped."
            AppSnackBar::show(this,
                              tr("%1 imported, %2").arg(r.imported).arg(tr("%n duplicates skipped.", nullptr, r.duplicates)));
            auto reloading = loadState();
            co_await std::move(reloading);
            if (!self)
                co_return;
            // Duplicates alone do not count as a change: 0 imported, 12 skipped and nothing else
            // keeps the person here, while a single new attachment, proof or compacted revision is
            // enough to leave.
            leave = r.imported > 0 || r.attachmentsImported > 0 || r.proofsImported > 0 ||
                    r.revisionsCompacted > 0;
        }
    } catch (...) {
        if (self)
            AppSnackBar::show(this, BackupTexts::errorNotice(std::current_exception()));
    }
    if (!self)
        co_return;
    // The controls are released first and leaving comes last, because popping the page may destroy
    // the screen and nothing here may touch it afterwards.
    setBusy(false);
    if (leave)
        leaveScreen();
}

namespace backup_screen_detail {
// Ties the route name to a factory through a namespace-scope object, so no code here has to be
// called for it. The screen is made without a parent, so the factory's caller has to place it and
// take ownership.
const ScreenRegistry::Registration kBackupRoute{
    "settingsBackup",
    [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new BackupScreen(container); }};
} // namespace backup_screen_detail

} // namespace velkaris
