// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "backup_analyze_screen.h"

#include "core/di/provider_watch.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/router/screen_registry.h"
#include "core/security/developer_mode.h"
#include "core/backup/backup_password_storage.h"
#include "features/backup/data/backup_registry.h"
#include "features/backup/data/backup_service.h"
#include "core/backup/tarvo_format_exception.h"
#include "features/backup/domain/backup_import_exception.h"
#include "features/backup/presentation/backup_action_button.h"
#include "features/backup/presentation/backup_analysis_entry_list.h"
#include "features/backup/presentation/backup_known_file_list.h"
#include "features/backup/presentation/backup_texts.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/utils/storage_size.h"
#include "shared/utils/unicode_trim.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/password_row.h"
#include "shared/widgets/settings_document_card.h"
#include "shared/widgets/settings_document_layout.h"

#include <QAction>
#include <QCoroFuture>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace velkaris {

namespace backup_analyze_screen_detail {

// Without word wrap a QLabel's minimum width is that of its longest line, so one long file name
// would force the whole column wider.
QLabel* wrappedLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    return label;
}

// Drops every widget a layout holds.
void clearLayout(QLayout* layout) {
    // takeAt(0) shifts the remaining items down, so the loop takes the first item until none is
    // left. Deleting a layout item does not delete its widget, hence the two deletes; for an item
    // without a widget the first one does nothing. The widgets die at once, so never call this
    // from a signal of one of them.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

// Reads the texts back from the labels themselves, in layout order, so callers get what was really
// put on screen. Items that are no labels are skipped.
QStringList labelTexts(const QLayout* layout) {
    QStringList out;
    for (int i = 0; i < layout->count(); ++i) {
        if (auto* label = qobject_cast<QLabel*>(layout->itemAt(i)->widget()))
            out << label->text();
    }
    return out;
}

// A titled card whose lines are set per analysis.
QWidget* linesCard(QLabel*& title, QVBoxLayout*& lines, QWidget* parent) {
    // The title sits in the outer column and the lines in a layout of their own, so clearing
    // `lines` for a new analysis leaves the title in place. Both come back through the reference
    // parameters; the returned card is what gets shown or hidden.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    title = new QLabel(body);
    lines = new QVBoxLayout;
    lines->setSpacing(4);
    column->addWidget(title);
    column->addLayout(lines);
    return new SettingsDocumentCard(body, parent);
}

// Runs on a worker thread, so it works from its arguments alone and must not touch the screen or
// any widget.
BackupBundleAnalysis analyse(const BackupBundle& bundle, const QString& fileName) {
    return BackupBundleAnalysis::fromBundle(bundle, fileName);
}

} // namespace backup_analyze_screen_detail

// Only pushes the route. The screen is made by the builder registered at the end of this file,
// which hands the route's path to the constructor.
void openBackupAnalyzeScreen(ProviderContainer& container, const std::optional<QString>& path) {
    container.read(appRouterProvider)->push(AppRoutes::backupAnalyze(path));
}

// The container is kept as a reference and must outlive the screen. buildUi() has to come first
// because the calls after it use the widgets it makes. start() comes last: a QCoro task runs at
// once up to its first real wait, so part of the start-up, even started(), can happen before the
// constructor returns. A caller that connects later checks isStarted().
BackupAnalyzeScreen::BackupAnalyzeScreen(ProviderContainer& container, std::optional<QString> path,
                                         QWidget* parent)
    : QWidget(parent), m_container(container), m_passwords(container.read(backupPasswordStorageProvider)),
      m_registry(container.read(backupRegistryProvider)), m_service(container.read(backupServiceProvider)),
      m_developerMode(container.read(effectiveDeveloperModeProvider)) {
    setObjectName(QStringLiteral("backupAnalyzeScreen"));
    buildUi();
    connect(m_developerMode.get(), &NotifierBase::changed, this, &BackupAnalyzeScreen::showDeveloperMode);
    showDeveloperMode();
    showAnalysis();
    auto starting = start(std::move(path));
    // Dropping the task does not cancel it. The coroutine goes on by itself and may outlast the
    // screen, which is why start() watches it through a QPointer.
    Q_UNUSED(starting);
}

BackupAnalyzeScreen::~BackupAnalyzeScreen() = default;

// Makes every widget once; later changes only refill, restyle, show or hide them. The scrolling
// content must be added to m_pages before the hint, since showDeveloperMode() selects pages by
// index: 0 for the content, 1 for the hint.
void BackupAnalyzeScreen::buildUi() {
    using namespace backup_analyze_screen_detail;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_back = new BackAction(m_container, this);
    m_title = new AppBarTitle(QString(), this);
    m_reload = new QToolButton(this);
    m_reload->setObjectName(QStringLiteral("backupAnalysisReload"));
    m_reload->setAutoRaise(true);
    m_reload->setIconSize(QSize(24, 24));
    connect(m_reload, &QToolButton::clicked, this, [this] {
        if (!m_analyzedPath)
            return;
        // analyzePath() takes its path by value, so the running analysis has its own copy and
        // m_analyzedPath may be replaced meanwhile.
        auto analysing = analyzePath(*m_analyzedPath);
        Q_UNUSED(analysing);
    });
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_reload);
    column->addLayout(bar);

    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages, 1);

    auto* content = new QWidget;
    auto* sections = new QVBoxLayout(content);
    sections->setContentsMargins(0, 0, 0, 0);
    sections->setSpacing(14);
    m_intro = wrappedLabel(content);

    m_passwordRow = new PasswordRow(content);
    m_password = m_passwordRow->field();
    m_password->setObjectName(QStringLiteral("backupAnalysisPassword"));

    m_choose = new BackupActionButton(QStringLiteral("folder_open"), content);
    m_choose->setObjectName(QStringLiteral("backupAnalysisChoose"));
    connect(m_choose, &QPushButton::clicked, this, [this] {
        auto choosing = chooseFile();
        Q_UNUSED(choosing);
    });

    m_known = new BackupKnownFileList(content);

    m_summaryCard = linesCard(m_summaryTitle, m_summaryLines, content);
    m_summaryCard->setObjectName(QStringLiteral("backupAnalysisSummary"));
    m_integrityCard = linesCard(m_integrityTitle, m_integrityLines, content);
    m_integrityCard->setObjectName(QStringLiteral("backupAnalysisIntegrity"));

    m_tagsSection = new QWidget(content);
    auto* tagsColumn = new QVBoxLayout(m_tagsSection);
    tagsColumn->setContentsMargins(0, 0, 0, 0);
    tagsColumn->setSpacing(8);
    m_tagsHeading = new QLabel(m_tagsSection);
    auto* chips = new QWidget(m_tagsSection);
    m_tagChips = new FlowLayout(8, 8, chips);
    m_tagChips->setContentsMargins(0, 0, 0, 0);
    tagsColumn->addWidget(m_tagsHeading);
    tagsColumn->addWidget(chips);

    m_entriesHeading = new QLabel(content);
    m_entryList = new BackupAnalysisEntryList(content);
    // Private entries of the backup stay behind the PIN like those of the lists.
    const auto showPrivate = [this] {
        m_entryList->setPrivateUnlocked(m_container.read(privateSessionUnlockedProvider)->isUnlocked());
    };
    // The watch covers later locking and unlocking; the direct call below gives the list the state
    // that holds now.
    watchProvider(m_container, privateSessionUnlockedProvider, m_entryList, showPrivate);
    showPrivate();

    // The order of this list is the order of the sections from top to bottom. The heading of the
    // known backups is a widget beside its list, so it is placed on its own.
    for (QWidget* w : std::initializer_list<QWidget*>{m_intro, m_passwordRow, m_choose, m_known->heading(), m_known,
                                                      m_summaryCard, m_integrityCard, m_tagsSection,
                                                      m_entriesHeading, m_entryList})
        sections->addWidget(w);
    m_pages->addWidget(new SettingsDocumentLayout({content}, m_pages));

    m_hint = wrappedLabel(m_pages);
    m_hint->setObjectName(QStringLiteral("backupAnalysisDeveloperHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setContentsMargins(24, 24, 24, 24);
    m_pages->addWidget(m_hint);
    // Fills in all texts and then the styles, so it needs every widget above to exist.
    retranslate();
}

// Summary and integrity lines hold translated sentences, so they are built anew from the kept
// analysis. Tag chips hold just a name and a number and can stay. The new labels come without
// styles, so restyle() must follow the refill.
void BackupAnalyzeScreen::retranslate() {
    m_title->setTitle(tr("Analyze backup"));
    m_reload->setToolTip(tr("Reload analysis"));
    m_hint->setText(tr("Enable developer mode to view this screen."));
    m_intro->setText(
        tr("Decrypt a .tarvo file and inspect its contents without importing anything into this device."));
    m_passwordRow->setCaption(tr("Backup password"));
    m_choose->setLabel(tr("Choose backup file"));
    m_known->heading()->setText(tr("Known backups on this device"));
    m_summaryTitle->setText(tr("Backup summary"));
    m_integrityTitle->setText(tr("Integrity warnings"));
    m_tagsHeading->setText(tr("Most used tags"));
    if (m_analysis) {
        fillSummary(*m_analysis);
        fillIntegrity(*m_analysis);
        m_entriesHeading->setText(tr("Entries (%1)").arg(m_analysis->entries.size()));
    }
    restyle();
}

// Styles sit on the single labels, not on a parent, so this must run again after each refill of
// the summary lines or tag chips as well as after a palette change.
void BackupAnalyzeScreen::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_reload->setIcon(FontIcon::icon(u"refresh", scheme.onSurface));
    // The application's style sheet sets label fonts and colours, so weight
    // and colour go there too.
    const QString heading = QStringLiteral("font-weight: 600;");
    for (QLabel* label : {m_known->heading(), m_tagsHeading, m_entriesHeading, m_summaryTitle})
        label->setStyleSheet(heading);
    // setStyleSheet() replaces the label's earlier sheet, so the weight is repeated along with the
    // colour.
    m_integrityTitle->setStyleSheet(heading + QStringLiteral("color: %1;").arg(scheme.error.name()));
    m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name()));
    const QString chip = QStringLiteral("border: 1px solid %1; border-radius: 8px; padding: 4px 10px;")
                             .arg(scheme.outlineVariant().name());
    for (int i = 0; i < m_tagChips->count(); ++i) {
        if (QWidget* w = m_tagChips->itemAt(i)->widget())
            w->setStyleSheet(chip);
    }
    for (int i = 0; i < m_summaryLines->count(); ++i) {
        QWidget* w = m_summaryLines->itemAt(i)->widget();
        // fillSummary() marks the line of attachment kinds with this property. On a label without
        // it, property() gives an invalid variant, which reads as false.
        if (w && w->property("smallType").toBool()) {
            w->setFont(kitFont(KitTextRole::bodySmall, font()));
            w->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name()));
        }
    }
}

void BackupAnalyzeScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// Switching pages discards nothing: an analysis already made stays on the hidden page and shows
// again when the mode returns. Reload also needs a path to read again.
void BackupAnalyzeScreen::showDeveloperMode() {
    const bool active = m_developerMode->state();
    m_pages->setCurrentIndex(active ? 0 : 1);
    m_reload->setVisible(active && m_analyzedPath.has_value());
}

// The path is taken by value because a reference could dangle once the coroutine waits. The
// services are copied for the same reason: if the screen is deleted during the password read, the
// code up to the `self` check still runs and may use only these locals.
QCoro::Task<> BackupAnalyzeScreen::start(std::optional<QString> path) {
    QPointer<BackupAnalyzeScreen> self(this);
    auto passwords = m_passwords;
    auto registry = m_registry;
    std::optional<QString> remembered;
    try {
        auto reading = passwords->readPassword();
        remembered = co_await std::move(reading);
    } catch (...) {
        // Without a readable password the field stays empty.
    }
    registry->pruneStale();
    if (!self)
        co_return;
    showKnownBackups(registry->paths());
    // Must come before analyzePath() below, which reads the password from this field as its first
    // step. If the field is still empty, a path from the route ends in the notice about the
    // password's length.
    if (remembered && !remembered->isEmpty())
        m_password->setText(*remembered);
    // Set before the signal so that its receivers already see isStarted() as true. The analysis of
    // a given path starts after the signal; its end is told by analysisFinished().
    m_started = true;
    Q_EMIT started();
    if (path && !path->isEmpty()) {
        auto analysing = analyzePath(*path);
        co_await std::move(analysing);
    }
}

QList<BackupKnownFileCard*> BackupAnalyzeScreen::knownBackupCards() const { return m_known->cards(); }

void BackupAnalyzeScreen::showKnownBackups(const QStringList& paths) {
    // The callbacks below can be called long after this method returns, so they hold a guarded
    // pointer rather than `this`.
    QPointer<BackupAnalyzeScreen> self(this);
    m_known->showPaths(paths, [self](const QString& path) {
        BackupKnownFileCard::Config config;
        config.path = path;
        config.showModifiedTime = false;
        // A tap analyses the file here.
        config.onRestore = [self](const QString& p) {
            if (!self)
                return;
            auto analysing = self->analyzePath(p);
            Q_UNUSED(analysing);
        };
        return config;
    });
    m_known->setVisible(!paths.isEmpty());
}

// Disabling the controls is what keeps the user from starting a second run during the first.
// analyze() does not test m_busy itself, so code that calls analyzePath() or chooseFile() directly
// checks isBusy() first.
void BackupAnalyzeScreen::setBusy(bool busy) {
    m_busy = busy;
    m_password->setEnabled(!busy);
    m_choose->setBusy(busy);
    m_choose->setEnabled(!busy);
    m_reload->setEnabled(!busy);
    m_known->setBusy(busy);
}

QCoro::Task<> BackupAnalyzeScreen::analyzePath(QString path) {
    auto analysing = analyze(std::move(path));
    co_await std::move(analysing);
}

QCoro::Task<> BackupAnalyzeScreen::chooseFile() {
    auto analysing = analyze(std::nullopt);
    co_await std::move(analysing);
}

// The one path behind reload, known backups, the route and the open dialog. It checks the
// password, reads and decrypts, condenses the bundle on a worker thread, then shows the result.
// The screen may be deleted during any wait, so `self` is tested after each one before a member is
// touched.
QCoro::Task<> BackupAnalyzeScreen::analyze(std::optional<QString> path) {
    QPointer<BackupAnalyzeScreen> self(this);
    // Read once, before the first wait, so the whole run uses the same password.
    const QString password = m_password->text();
    // size() counts UTF-16 units and nothing is trimmed: seven letters are refused, eight spaces
    // pass. This return comes before setBusy(true), so there is no busy state to undo. The signal
    // is still sent, before the call returns, so that whoever waits for the end of an attempt is
    // released.
    if (password.size() < kMinPasswordLength) {
        AppSnackBar::show(this, tr("Password must be at least 8 characters."));
        Q_EMIT analysisFinished();
        co_return;
    }
    setBusy(true);
    if (path) {
        // A file named by the route or a known backup: what was shown goes.
        m_analysis.reset();
        showAnalysis();
    }
    // Keeps the service alive for the reading even if the screen and its own pointer go away
    // meanwhile.
    auto service = m_service;
    try {
        // The same reading and decryption as a restore's, the open dialog's
        // pick included (a file may come as bytes without a path).
        std::optional<BackupImportPreview> preview;
        if (path) {
            auto loading = service->loadImportPreviewFromPath(password, *path);
            preview = co_await std::move(loading);
        } else {
            auto picking = service->pickImportPreview(password, this);
            preview = co_await std::move(picking);
        }
        if (!self)
            co_return;
        // Empty after a cancelled pick. Nothing is replaced then, and the code at the end shows
        // the earlier analysis again.
        if (preview) {
            Q_EMIT bundleDecoded();
            // Condensing tens of thousands of rows stays off the interface thread.
            QFuture<BackupBundleAnalysis> building = QtConcurrent::run(
                &backup_analyze_screen_detail::analyse, std::move(preview->bundle), preview->fileName);
            BackupBundleAnalysis analysis = co_await building;
            if (!self)
                co_return;
            // The entry list shares this object. It is const and replaced as a whole, so the rows
            // the list paints from never change under it.
            m_analysis = std::make_shared<const BackupBundleAnalysis>(std::move(analysis));
            // Set only along with a new analysis. A failed or cancelled attempt leaves the path of
            // the last file that was analysed, and reload uses that one.
            m_analyzedPath = preview->path;
        }
    } catch (const TarvoFormatException&) {
        // An exception can also arrive after the screen is gone, so each handler tests `self`
        // before it shows a notice.
        if (self)
            AppSnackBar::show(this, tr("Wrong password or corrupted backup file."));
    } catch (const BackupImportException&) {
        if (self)
            AppSnackBar::show(this, tr("Not a valid Velkaris backup."));
    } catch (...) {
        // current_exception() gives the caught exception only while its handler runs, so the
        // notice text is made here and not after the block.
        if (self)
            AppSnackBar::show(this, BackupTexts::errorNotice(std::current_exception()));
    }
    // The handlers fall through to here, so the screen has to be tested once more. After a failure
    // with a given path there is no analysis and the sections stay hidden; after a failed pick the
    // earlier one is still shown.
    if (!self)
        co_return;
    setBusy(false);
    showAnalysis();
    // Sent last, so receivers find the controls enabled and the widgets filled.
    Q_EMIT analysisFinished();
}

// Brings all sections in line with m_analysis, null included. The tests of `shown` come first in
// each condition because the pointer may be read only when it is set.
void BackupAnalyzeScreen::showAnalysis() {
    const bool shown = m_analysis != nullptr;
    m_summaryCard->setVisible(shown);
    m_integrityCard->setVisible(shown && m_analysis->integrity.hasWarnings());
    m_tagsSection->setVisible(shown && !m_analysis->topTags.empty());
    m_entriesHeading->setVisible(shown);
    m_entryList->setVisible(shown);
    m_reload->setVisible(m_developerMode->state() && m_analyzedPath.has_value());
    // Also passed on when null, so that the list does not hold on to the analysis that was
    // dropped.
    m_entryList->setAnalysis(m_analysis);
    if (!shown)
        return;
    fillSummary(*m_analysis);
    fillIntegrity(*m_analysis);
    fillTags(*m_analysis);
    // Counts every entry, the private ones whose titles the list hides included.
    m_entriesHeading->setText(tr("Entries (%1)").arg(m_analysis->entries.size()));
    restyle();
}

void BackupAnalyzeScreen::fillSummary(const BackupBundleAnalysis& a) {
    using namespace backup_analyze_screen_detail;
    clearLayout(m_summaryLines);
    // Trimmed only for the test: a version made up of blanks shows as a dash, any other is shown
    // exactly as stored.
    const QString version = UnicodeTrim::trimmed(a.appVersion);
    QStringList lines{
        tr("File: %1").arg(a.fileName),
        tr("Exported %1").arg(EntryDateLabels::usShortDateTime(a.exportedAt.toLocalDateTime())),
        tr("Exported from Velkaris %1").arg(version.isEmpty() ? QStringLiteral("—") : a.appVersion),
        tr("Backup format version: %1").arg(a.formatVersion),
        BackupTexts::countsLine(a.entryCounts),
    };
    if (a.entryCounts.revisionCopies() > 0)
        lines << BackupTexts::revisionLine(a.entryCounts);
    // tr() picks the plural form from the number given for %n and leaves %1 for the arg() that
    // follows.
    lines << tr("%n tags", nullptr, int(a.tagCount))
          << tr("%n attachments (%1)", nullptr, int(a.attachmentCount)).arg(formatStorageSizeOneDecimal(a.attachmentBytes))
          << tr("%n attachments include embedded file bytes", nullptr, int(a.embeddedAttachments));
    // The index the line of kinds will get, if there is one. Five lines come first, then an
    // optional one for revisions, then three: the index is 8 without revisions and 9 with them.
    // Lines added above this point are counted by themselves.
    const qsizetype kindsAt = lines.size();
    if (!a.attachmentKinds.empty()) {
        QStringList kinds;
        for (const auto& [kind, count] : a.attachmentKinds)
            kinds << QStringLiteral("%1: %2").arg(kind).arg(count);
        lines << kinds.join(QStringLiteral(" · "));
    }
    lines << tr("%n proofs", nullptr, int(a.proofCount)) << tr("%n entries with proof metadata", nullptr, int(a.entriesWithProof))
          << tr("%n root entries with revisions (max %1 per root)", nullptr, int(a.rootsWithRevisions)).arg(a.maxRevisionsPerRoot);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QLabel* label = wrappedLabel(m_summaryCard);
        label->setText(lines[i]);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Only marks the line; restyle() gives it the smaller font. With no kinds the index
        // belongs to the line of proofs, so the first test keeps that one from being marked.
        label->setProperty("smallType", !a.attachmentKinds.empty() && i == kindsAt);
        m_summaryLines->addWidget(label);
    }
}

// Adds a line only for a count above zero, so a clean report leaves the card empty; showAnalysis()
// hides it by hasWarnings(). A new kind of warning needs its line here and must count in
// hasWarnings() to be seen.
void BackupAnalyzeScreen::fillIntegrity(const BackupBundleAnalysis& a) {
    using namespace backup_analyze_screen_detail;
    clearLayout(m_integrityLines);
    const BackupIntegrityReport& r = a.integrity;
    QStringList lines;
    if (r.orphanRevisions > 0)
        lines << tr("%n revision rows reference a missing parent entry", nullptr, int(r.orphanRevisions));
    if (r.orphanAttachments > 0)
        lines << tr("%n attachments reference a missing entry", nullptr, int(r.orphanAttachments));
    if (r.duplicateUuids > 0)
        lines << tr("%n duplicate UUID values", nullptr, int(r.duplicateUuids));
    if (r.missingUuids > 0)
        lines << tr("%n entries without UUID", nullptr, int(r.missingUuids));
    for (const QString& line : lines) {
        QLabel* label = wrappedLabel(m_integrityCard);
        label->setText(line);
        m_integrityLines->addWidget(label);
    }
}

void BackupAnalyzeScreen::fillTags(const BackupBundleAnalysis& a) {
    using namespace backup_analyze_screen_detail;
    clearLayout(m_tagChips);
    for (const BackupTagUsageRow& row : a.topTags) {
        // A tag used 12 times reads "name (12)". The chip's border and padding come from the
        // restyle() that showAnalysis() runs afterwards.
        auto* chip = new QLabel(QStringLiteral("%1 (%2)").arg(row.name).arg(row.count), m_tagsSection);
        m_tagChips->addWidget(chip);
    }
}

// Reads the labels whether or not the card is visible. They stay until the next fillSummary(), so
// analysis() tells if they belong to a current result.
QStringList BackupAnalyzeScreen::summaryLines() const {
    return backup_analyze_screen_detail::labelTexts(m_summaryLines);
}

QStringList BackupAnalyzeScreen::integrityLines() const {
    // isVisibleTo() asks whether the card would show if this screen did, so it works before the
    // screen is on display. It is false when the card is hidden and also while the developer hint
    // is the current page.
    return m_integrityCard->isVisibleTo(this) ? backup_analyze_screen_detail::labelTexts(m_integrityLines)
                                              : QStringList();
}

QStringList BackupAnalyzeScreen::tagChipTexts() const {
    return backup_analyze_screen_detail::labelTexts(m_tagChips);
}

namespace backup_analyze_screen_detail {
// A constant at namespace scope, built when the program starts, so the route is registered without
// a call from elsewhere.
const ScreenRegistry::Registration kBackupAnalyzeRoute{
    "settingsBackupAnalyze", [](const RouteMatch& match, ProviderContainer& container) -> QWidget* {
        // Made without a parent, so whoever asks for the screen has to place it in a widget tree
        // or delete it.
        return new BackupAnalyzeScreen(container, match.backupPath);
    }};
} // namespace backup_analyze_screen_detail

} // namespace velkaris
