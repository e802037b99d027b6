/*
 * Runs the synchronization page, which shows the stored state of Drive, iCloud and the folder and
 * starts their runs and Wi-Fi sessions as coroutines. loadState fills the member fields, showState
 * copies them into the labels, and setBusy derives from them what can be clicked. A run checks the
 * password and the connection, makes the page busy, waits for the service, then settles the
 * password, reloads the state, refreshes the home views and shows a notice. The page can be
 * destroyed during a wait, so these actions keep a QPointer to it and test that before touching
 * members again.
 */
#include "sync_screen.h"

#include "core/backup/backup_password_storage.h"
#include "core/refresh/home_refresh.h"
#include "core/router/screen_registry.h"
#include "core/security/developer_mode.h"
#include "features/sync/data/gdrive_auth_exception.h"
#include "features/sync/data/gdrive_auth_service.h"
#include "features/sync/data/sync_preferences.h"
#include "features/sync/data/sync_repository.h"
#include "features/sync/data/sync_service.h"
#include "features/sync/presentation/cloud_sync_progress_dialog.h"
#include "features/sync/presentation/duplicate_review_action.h"
#include "features/sync/presentation/sync_method_card.h"
#include "features/sync/presentation/sync_screen_media.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/password_row.h"
#include "shared/widgets/periodic_interval_dropdown.h"
#include "shared/widgets/settings_category_section.h"
#include "shared/widgets/settings_document_layout.h"
#include "shared/widgets/settings_navigation_tile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace sync_screen_detail {

// The parent may be null, as in buildCloudCard, where the card adopts the label later.
QLabel* wrapped(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    return label;
}

// A settings-style row: a title above a subtitle, an action at its end.
struct ActionRow {
    // The other three widgets are children of this one. It has no parent of its own until a
    // SyncMethodCard takes it into its body.
    QWidget* row = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    QPushButton* action = nullptr;
};

// The title, subtitle and button are left without text. The caller copies the pointers into its
// members, and retranslate and showState write the texts there.
ActionRow actionRow(const QString& subtitleName, const QString& actionName) {
    ActionRow out;
    out.row = new QWidget;
    auto* line = new QHBoxLayout(out.row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    out.title = new QLabel(out.row);
    out.subtitle = wrapped(out.row);
    out.subtitle->setObjectName(subtitleName);
    out.subtitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    texts->addWidget(out.title);
    texts->addWidget(out.subtitle);
    line->addLayout(texts, 1);
    out.action = new QPushButton(out.row);
    out.action->setObjectName(actionName);
    out.action->setFlat(true);
    line->addWidget(out.action, 0, Qt::AlignVCenter);
    return out;
}

QPushButton* syncNowButton(const QString& name) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setMinimumHeight(40);
    return button;
}

// Starts with an empty label and no interval. retranslate writes the label and the entries, and
// showState sets the stored value.
PeriodicIntervalDropdown* intervalChooser(const QString& name, std::function<void(PeriodicInterval)> onChanged) {
    auto* chooser = new PeriodicIntervalDropdown({QString(), PeriodicInterval::none, std::move(onChanged), {}, true});
    chooser->setObjectName(name);
    return chooser;
}

} // namespace sync_screen_detail

namespace ssc = sync_screen_detail;

SyncScreen::SyncScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_service(container.read(syncServiceProvider)),
      m_state(container.read(syncRepositoryProvider)), m_prefs(container.read(syncPreferencesProvider)),
      m_passwords(container.read(backupPasswordStorageProvider)),
      m_media(container.read(syncScreenMediaProvider)),
      m_developerMode(container.read(effectiveDeveloperModeProvider)) {
    setObjectName(QStringLiteral("syncScreen"));
    // The animated value is an angle in degrees that runs from 0 to 360 in 900 ms and repeats
    // until stopped. Each step repaints the ring on the "Sync now" buttons.
    m_busySpin.setStartValue(0.0);
    m_busySpin.setEndValue(360.0);
    m_busySpin.setDuration(900);
    m_busySpin.setLoopCount(-1);
    connect(&m_busySpin, &QVariantAnimation::valueChanged, this, [this] { paintSyncNowIcons(); });
    buildUi();
    // Developer mode can change while the page is open. This comes after buildUi because the
    // handler needs m_maintenance.
    connect(m_developerMode.get(), &NotifierBase::changed, this,
            [this] { m_maintenance->setVisible(m_developerMode->state()); });
    // The coroutine starts at once and carries on after the task object is dropped, since
    // destroying a QCoro::Task does not cancel it. The button handlers below start their actions
    // in the same way. stateLoaded tells when this one has ended.
    auto loading = loadState();
    Q_UNUSED(loading);
}

SyncScreen::~SyncScreen() = default;

// Creates the widgets without most of their texts and colours. retranslate, restyle and setBusy at
// the end fill them in; those three touch widgets from the whole page, so they must stay after the
// last one has been created.
void SyncScreen::buildUi() {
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

    m_intro = ssc::wrapped(this);
    m_intro->setContentsMargins(4, 0, 4, 12);

    // The password shared by every method and by backups.
    m_passwordNote = ssc::wrapped(this);
    m_passwordNote->setContentsMargins(12, 10, 12, 6);
    m_passwordRow = new PasswordRow(this);
    m_passwordRow->setContentsMargins(12, 8, 12, 8);
    // The field belongs to the row. The page keeps a pointer because requirePassword reads it and
    // loadState writes it.
    m_password = m_passwordRow->field();
    m_password->setObjectName(QStringLiteral("syncPassword"));
    auto* rememberRow = new QWidget(this);
    auto* rememberColumn = new QVBoxLayout(rememberRow);
    rememberColumn->setContentsMargins(12, 8, 12, 8);
    rememberColumn->setSpacing(2);
    m_remember = new QCheckBox(rememberRow);
    m_remember->setObjectName(QStringLiteral("syncRemember"));
    // Ticked before toggled is connected; the other way round, building the page would run
    // onRememberChanged and store an empty password.
    m_remember->setChecked(true);
    m_rememberLine = ssc::wrapped(rememberRow);
    m_rememberLine->setContentsMargins(26, 0, 0, 0);
    rememberColumn->addWidget(m_remember);
    rememberColumn->addWidget(m_rememberLine);
    connect(m_remember, &QCheckBox::toggled, this, &SyncScreen::onRememberChanged);
    m_passwordSection =
        new SettingsCategorySection(QString(), {m_passwordNote, m_passwordRow, rememberRow}, this);

    // Wi-Fi: two buttons of equal width.
    auto* lanRow = new QWidget;
    auto* lanLine = new QHBoxLayout(lanRow);
    lanLine->setContentsMargins(0, 0, 0, 0);
    lanLine->setSpacing(8);
    m_lanHost = ssc::syncNowButton(QStringLiteral("syncLanHost"));
    m_lanScan = ssc::syncNowButton(QStringLiteral("syncLanScan"));
    m_lanScan->setFlat(true);
    lanLine->addWidget(m_lanHost, 1);
    lanLine->addWidget(m_lanScan, 1);
    connect(m_lanHost, &QPushButton::clicked, this, [this] {
        auto hosting = startLanHost();
        Q_UNUSED(hosting);
    });
    connect(m_lanScan, &QPushButton::clicked, this, [this] {
        auto scanning = scanAndSync();
        Q_UNUSED(scanning);
    });
    m_lanCard = new SyncMethodCard(QStringLiteral("wifi_tethering"), {lanRow}, nullptr, this);

    // Google Drive.
    m_gdriveHelp = new QToolButton;
    m_gdriveHelp->setObjectName(QStringLiteral("syncGDriveHelp"));
    m_gdriveHelp->setAutoRaise(true);
    m_gdriveHelp->setIconSize(QSize(20, 20));
    connect(m_gdriveHelp, &QToolButton::clicked, this, [this] {
        auto guiding = showGDriveSetupGuide();
        Q_UNUSED(guiding);
    });
    m_gdrive = buildCloudCard(
        {QStringLiteral("cloud"), QStringLiteral("syncGDrive"), QStringLiteral("syncGDriveNotConfigured"),
         m_gdriveHelp,
         [this] {
             // Decided at the click from the current account, so one button either connects or
             // disconnects, matching the text showState gave it.
             auto acting = m_gdriveEmail && !m_gdriveEmail->isEmpty() ? disconnectGDrive() : connectGDrive();
             Q_UNUSED(acting);
         },
         [this](PeriodicInterval v) {
             auto storing = onGDriveAutoIntervalChanged(v);
             Q_UNUSED(storing);
         },
         Medium::gdrive});

    // iCloud.
    m_icloud = buildCloudCard(
        {QStringLiteral("cloud_queue"), QStringLiteral("syncICloud"), QStringLiteral("syncICloudUnavailable"),
         nullptr,
         [this] {
             // The same choice as on the Drive card, but made from a flag, since iCloud has no
             // account name here.
             auto acting = m_icloudEnabled ? disconnectICloud() : connectICloud();
             Q_UNUSED(acting);
         },
         [this](PeriodicInterval v) {
             auto storing = onICloudAutoIntervalChanged(v);
             Q_UNUSED(storing);
         },
         Medium::icloud});

    // The folder.
    ssc::ActionRow folderRow = ssc::actionRow(QStringLiteral("syncFolderPath"), QStringLiteral("syncChooseFolder"));
    m_folderHeading = folderRow.title;
    m_folderPath = folderRow.subtitle;
    m_chooseFolder = folderRow.action;
    connect(m_chooseFolder, &QPushButton::clicked, this, [this] {
        auto picking = pickFolder();
        Q_UNUSED(picking);
    });
    m_syncFolder = ssc::syncNowButton(QStringLiteral("syncFolderNow"));
    connect(m_syncFolder, &QPushButton::clicked, this, [this] {
        auto syncing = syncNow(Medium::folder);
        Q_UNUSED(syncing);
    });
    m_folderCard = new SyncMethodCard(QStringLiteral("folder"), {folderRow.row, m_syncFolder}, nullptr, this);

    // Developer maintenance.
    m_reviewTile = new SettingsNavigationTile({QStringLiteral("copy_all"), nullptr, QString(), QString(),
                                               std::optional<QWidget*>(nullptr),
                                               [this] {
                                                   auto reviewing = reviewDuplicates();
                                                   Q_UNUSED(reviewing);
                                               },
                                               false},
                                              this);
    m_reviewTile->setObjectName(QStringLiteral("syncReviewDuplicates"));
    m_restoreTile = new SettingsNavigationTile({QStringLiteral("restore"), nullptr, QString(), QString(),
                                                std::optional<QWidget*>(nullptr),
                                                [this] {
                                                    auto restoring = restoreFromSyncStorage();
                                                    Q_UNUSED(restoring);
                                                },
                                                false},
                                               this);
    m_restoreTile->setObjectName(QStringLiteral("syncRestore"));
    // Title-only rows.
    m_reviewTile->subtitleLabel()->hide();
    m_restoreTile->subtitleLabel()->hide();
    m_maintenance = new SettingsCategorySection(QString(), {m_reviewTile, m_restoreTile}, this);
    // The changed signal reports later switches only, so the present state is applied here.
    m_maintenance->setVisible(m_developerMode->state());

    // Last activity, once the device's sync identity is known.
    m_activity = new QWidget(this);
    auto* activityColumn = new QVBoxLayout(m_activity);
    activityColumn->setContentsMargins(4, 4, 4, 4);
    activityColumn->setSpacing(6);
    m_activityHeading = new QLabel(m_activity);
    activityColumn->addWidget(m_activityHeading);
    // The pairs hold the addresses of the members, so the loop creates the labels and stores them
    // in m_pushIcon, m_lastPush, m_pullIcon and m_lastPull at the same time.
    for (auto [icon, text] : {std::pair{&m_pushIcon, &m_lastPush}, std::pair{&m_pullIcon, &m_lastPull}}) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        *icon = new QLabel(m_activity);
        (*icon)->setFixedSize(18, 18);
        *text = new QLabel(m_activity);
        row->addWidget(*icon);
        row->addWidget(*text, 1);
        activityColumn->addLayout(row);
    }
    m_lastPush->setObjectName(QStringLiteral("syncLastPush"));
    m_lastPull->setObjectName(QStringLiteral("syncLastPull"));
    m_activity->hide();

    auto* page = new SettingsDocumentLayout({m_intro, m_passwordSection, m_lanCard, m_gdrive.card, m_icloud.card,
                                             m_folderCard, m_maintenance, m_activity},
                                            this);
    // The cards stand apart from each other and from the sections.
    page->column()->layout()->setSpacing(12);
    column->addWidget(page, 1);
    retranslate();
    restyle();
    setBusy(false);
}

// Drive and iCloud share this layout. The returned struct holds plain pointers; the card owns the
// widgets. Object names are built from spec.name, so "syncGDrive" gives "syncGDriveAccount",
// "syncGDriveConnect", "syncGDriveInterval" and "syncGDriveNow". The spec is taken by value
// because its callbacks are moved out of it.
SyncScreen::CloudCard SyncScreen::buildCloudCard(CloudCardSpec spec) {
    CloudCard out;
    out.warning = ssc::wrapped(nullptr);
    out.warning->setObjectName(spec.warningName);
    const ssc::ActionRow account =
        ssc::actionRow(spec.name + QStringLiteral("Account"), spec.name + QStringLiteral("Connect"));
    out.accountTitle = account.title;
    out.account = account.subtitle;
    out.connectButton = account.action;
    connect(out.connectButton, &QPushButton::clicked, this, std::move(spec.onConnect));
    out.interval = ssc::intervalChooser(spec.name + QStringLiteral("Interval"), std::move(spec.onInterval));
    out.note = ssc::wrapped(nullptr);
    out.syncNow = ssc::syncNowButton(spec.name + QStringLiteral("Now"));
    // The medium is copied into the handler because the spec is gone when this function returns.
    connect(out.syncNow, &QPushButton::clicked, this, [this, medium = spec.medium] {
        auto syncing = syncNow(medium);
        Q_UNUSED(syncing);
    });
    out.card = new SyncMethodCard(spec.icon, {out.warning, account.row, out.interval, out.note, out.syncNow},
                                  spec.trailing, this);
    return out;
}

void SyncScreen::retranslate() {
    m_title->setTitle(tr("Synchronization"));
    m_intro->setText(
        tr("All sync methods use the same password below. Data stays encrypted — Velkaris does not "
           "host your notes."));
    m_passwordSection->setTitle(tr("Sync password"));
    m_passwordNote->setText(tr("Shared by Wi‑Fi, Google Drive, and folder sync. Same as backup."));
    m_passwordRow->setCaption(tr("Backup password"));
    m_remember->setText(tr("Remember password on this device"));
    m_rememberLine->setText(tr("Stored in the device keychain or encrypted app storage."));

    m_lanCard->setTexts(tr("Wi‑Fi sync"),
                        tr("Sync notes with another device on the same network via QR code."));
    m_lanHost->setText(tr("Show QR code"));
    m_lanScan->setText(tr("Scan QR code"));

    m_gdrive.card->setTexts(tr("Google Drive"), tr("Sync encrypted deltas via your Google account. Velkaris only "
                                                  "accesses files it creates in Drive."));
    m_gdriveHelp->setToolTip(tr("Setup help"));
    m_gdrive.warning->setText(SyncFailureMessages::gdriveNotConfigured());
    m_gdrive.accountTitle->setText(tr("Google account"));
    // Entry i of each chooser gets items[i], so these four texts must stand in the order in which
    // the dropdown holds its intervals.
    const std::array<QString, 4> items{tr("Off"), tr("Every hour"), tr("Every day"), tr("Every month")};
    for (PeriodicIntervalDropdown* chooser : {m_gdrive.interval, m_icloud.interval}) {
        chooser->label()->setText(tr("Automatic sync"));
        chooser->comboBox()->setAccessibleName(tr("Automatic sync"));
        for (int i = 0; i < int(items.size()); ++i)
            chooser->comboBox()->setItemText(i, items[i]);
    }
    m_gdrive.note->setText(tr("Runs while Velkaris is open and also on startup when the interval has elapsed."));
    m_gdrive.syncNow->setText(tr("Sync now"));

    m_icloud.card->setTexts(tr("iCloud"), tr("Sync encrypted deltas via your Apple iCloud account. Velkaris stores "
                                            "files in its private iCloud container."));
    m_icloud.warning->setText(SyncFailureMessages::icloudUnavailable());
    m_icloud.accountTitle->setText(tr("iCloud account"));
    // The German text of this note differs from the Drive card's by a comma,
    // so it is a text of its own.
    m_icloud.note->setText(
        QCoreApplication::translate("velkaris::SyncScreen::icloud",
                                    "Runs while Velkaris is open and also on startup when the interval has elapsed."));
    m_icloud.syncNow->setText(tr("Sync now"));

    m_folderCard->setTexts(tr("Folder sync (desktop)"),
                           tr("Optional: replicate the sync folder with Syncthing or another tool."));
    m_folderHeading->setText(tr("Sync folder"));
    m_chooseFolder->setText(tr("Choose folder"));
    m_syncFolder->setText(tr("Sync now"));

    m_maintenance->setTitle(tr("Maintenance"));
    m_reviewTile->setTitle(tr("Review duplicate entries"));
    m_restoreTile->setTitle(tr("Restore from sync storage"));
    m_activityHeading->setText(tr("Last activity"));
    // The account, folder and date lines mix translated words with loaded values, so showState has
    // to write them again in the new language.
    showState();
}

// Besides the palette this depends on m_busy, through the icons of the sync buttons, and on
// m_gdriveConfigured, through the help icon. Code that changes one of those has to see to it that
// this runs afterwards.
void SyncScreen::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const qreal dpr = devicePixelRatioF();
    paintSyncNowIcons();
    // Icons in their buttons' text colours: filled, then flat.
    m_lanHost->setIcon(FontIcon::icon(u"qr_code", scheme.onPrimary, scheme.outline));
    m_lanScan->setIcon(FontIcon::icon(u"qr_code_scanner", scheme.primary, scheme.outline));
    // A warning while this build cannot sign in to Google, else plain help.
    m_gdriveHelp->setIcon(m_gdriveConfigured ? FontIcon::icon(u"help_outline", scheme.onSurfaceVariant())
                                             : FontIcon::icon(u"warning_amber", scheme.error));
    m_pushIcon->setPixmap(FontIcon::pixmap(u"upload", 18, scheme.onSurfaceVariant(), dpr));
    m_pullIcon->setPixmap(FontIcon::pixmap(u"download", 18, scheme.onSurfaceVariant(), dpr));
    const QFont small = kitFont(KitTextRole::bodySmall, font());
    for (QLabel* muted : {m_rememberLine, m_passwordNote, m_folderPath, m_gdrive.account, m_icloud.account,
                          m_gdrive.note, m_icloud.note}) {
        muted->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name()));
        muted->setFont(small);
    }
    for (QLabel* warning : {m_gdrive.warning, m_icloud.warning}) {
        warning->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.error.name()));
        warning->setFont(small);
    }
    for (QLabel* heading : {m_activityHeading, m_folderHeading, m_gdrive.accountTitle, m_icloud.accountTitle})
        heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
}

void SyncScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

// An empty value means that no push or pull has happened. With a US English locale, 5 March 2024
// at 14:07 local time becomes "Mar 5, 2024 2:07 PM". Languages other than German all use the
// month-first pattern, with the month name from their locale.
QString SyncScreen::formatWhen(const std::optional<Instant>& when) {
    if (!when)
        return tr("Never");
    const QDateTime local = when->toLocalDateTime();
    const QLocale locale;
    // The locale's medium date followed by its hours and minutes.
    const QString date = locale.language() == QLocale::German
                             ? locale.toString(local.date(), QStringLiteral("d. MMM yyyy"))
                             : locale.toString(local.date(), QStringLiteral("MMM d, yyyy"));
    return date + QLatin1Char(' ') + locale.toString(local.time(), QLocale::ShortFormat);
}

// Only when all three counts are zero does the short text appear. With 3 pushed, 2 imported and 0
// skipped the English notice reads "Pushed 3 entries · 2 imported · 0 duplicates skipped", so zero
// parts are kept.
QString SyncScreen::syncResultText(const SyncRunResult& r) {
    if (r.pushedEntries == 0 && r.importedEntries == 0 && r.skippedDuplicates == 0)
        return tr("Already up to date.");
    const QString dot = QStringLiteral(" · ");
    return tr("Pushed %n entries", nullptr, r.pushedEntries) + dot + tr("%1 imported").arg(r.importedEntries) + dot +
           tr("%n duplicates skipped", nullptr, r.skippedDuplicates);
}

QString SyncScreen::gdriveSetupGuideText() {
    return tr("Google sign-in on macOS needs a signed application with keychain access.\n\n"
              "1. Choose a development team for signing in the project settings.\n"
              "2. Turn on code signing for the macOS application.\n"
              "3. Create an OAuth client of the type iOS for the application's bundle identifier and put its "
              "client ID under IOS_CLIENT_ID in assets/config/gdrive_oauth.json. Do not use a desktop client and "
              "do not package a client secret.\n"
              "4. Run the project's Google OAuth setup script and rebuild the application.\n\n"
              "Then check that the signed application's entitlements include keychain access groups.");
}

// Copies the fields into the widgets and asks no service, so it can be called after any change to
// them. An account name that is missing and one that is empty both count as not connected.
void SyncScreen::showState() {
    const bool hasEmail = m_gdriveEmail && !m_gdriveEmail->isEmpty();
    m_gdrive.warning->setVisible(!m_gdriveConfigured);
    m_gdrive.account->setText(hasEmail ? *m_gdriveEmail : tr("Not connected"));
    m_gdrive.connectButton->setText(hasEmail ? tr("Disconnect") : tr("Connect Google Drive"));
    m_gdrive.interval->setValue(m_gdriveIntervalValue);
    m_icloud.warning->setVisible(!m_icloudAvailable);
    m_icloud.account->setText(m_icloudEnabled ? tr("Connected") : tr("Not connected"));
    m_icloud.connectButton->setText(m_icloudEnabled ? tr("Disconnect") : tr("Connect iCloud"));
    m_icloud.interval->setValue(m_icloudIntervalValue);
    m_folderPath->setText(m_folder && !m_folder->isEmpty() ? *m_folder : tr("No folder selected"));
    m_lastPush->setText(tr("Last push: ") + formatWhen(m_lastPushAt));
    m_lastPull->setText(tr("Last pull: ") + formatWhen(m_lastPullAt));
    m_activity->setVisible(m_deviceId.has_value());
    // Which controls are enabled depends on the account fields too, so it is worked out again.
    // Passing the current value leaves the spinner alone.
    setBusy(m_busy);
}

// Asked after a wait, before a dialog is opened over the page: the page may still exist but be
// hidden by then. Callers test their QPointer first, because this call needs a living object.
bool SyncScreen::shown() const {
    return isVisible();
}

// While busy, a turning three-quarter ring (18 px, stroke 2) in place of the
// icons of the "Sync now" buttons; it moves as long as the interface thread
// is free.
void SyncScreen::paintSyncNowIcons() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    if (!m_busy) {
        // In the filled button's text colour, and its disabled one.
        m_syncFolder->setIcon(FontIcon::icon(u"sync", scheme.onPrimary, scheme.outline));
        m_gdrive.syncNow->setIcon(FontIcon::icon(u"cloud_sync", scheme.onPrimary, scheme.outline));
        m_icloud.syncNow->setIcon(FontIcon::icon(u"cloud_sync", scheme.onPrimary, scheme.outline));
        return;
    }
    constexpr int kSize = 18;
    constexpr double kStroke = 2.0;
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels and then marked with the ratio. At a ratio of 2 the pixmap is 36 by
    // 36 pixels while the painter still works in 18 by 18 coordinates.
    QPixmap ring(QSize(kSize, kSize) * dpr);
    ring.setDevicePixelRatio(dpr);
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(scheme.onSurfaceVariant(), kStroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    // An inset of 2 on each side leaves a 14 by 14 box. The stroke reaches 1 beyond the arc's
    // line, so it stays inside the pixmap.
    const QRectF box = QRectF(0, 0, kSize, kSize).adjusted(kStroke, kStroke, -kStroke, -kStroke);
    // QPainter counts angles in sixteenths of a degree and anticlockwise, so the minus sign turns
    // the ring clockwise. At an angle of 90 the arc starts at -1440, and its span of 270 * 16 =
    // 4320 is three quarters of a circle.
    painter.drawArc(box, int(-m_busySpin.currentValue().toDouble() * 16), 270 * 16);
    // Painting has to end before the pixmap is put into the icon.
    painter.end();
    QIcon icon;
    // The buttons are disabled while busy: the ring keeps its colour there.
    icon.addPixmap(ring, QIcon::Normal);
    icon.addPixmap(ring, QIcon::Disabled);
    for (QPushButton* button : {m_syncFolder, m_gdrive.syncNow, m_icloud.syncNow})
        button->setIcon(icon);
}

// Stores the busy flag and works out from it which controls are enabled. The spinner and the
// styling react only to a real change, which lets showState call this with the current value
// without restarting the animation. An action that sets busy has to clear it on each way out while
// the page still exists, or the controls stay disabled.
void SyncScreen::setBusy(bool busy) {
    const bool changed = busy != m_busy;
    m_busy = busy;
    if (changed) {
        if (busy)
            m_busySpin.start();
        else
            m_busySpin.stop();
    }
    const bool hasEmail = m_gdriveEmail && !m_gdriveEmail->isEmpty();
    // The back action is off while an action runs, so the page is not left through it in the
    // middle of a run.
    m_back->setEnabled(!busy);
    for (QWidget* w : std::initializer_list<QWidget*>{m_password, m_remember, m_lanHost, m_lanScan, m_gdriveHelp,
                                                      m_gdrive.connectButton, m_icloud.connectButton, m_chooseFolder,
                                                      m_syncFolder, m_reviewTile, m_restoreTile})
        w->setEnabled(!busy);
    // The interval and "Sync now" also need a connected account. The connect buttons do not, since
    // they are the way to get one.
    m_gdrive.interval->comboBox()->setEnabled(!busy && hasEmail);
    m_gdrive.syncNow->setEnabled(!busy && hasEmail);
    m_icloud.interval->comboBox()->setEnabled(!busy && m_icloudEnabled);
    m_icloud.syncNow->setEnabled(!busy && m_icloudEnabled);
    // Comes after m_busy was updated, because it swaps the sync icons for the ring or back
    // according to that flag.
    if (changed)
        restyle();
}

// The local shared pointers keep the services alive through the waits even when the page is
// destroyed meanwhile. The fields are assigned in one stretch after the waits, so a read that
// fails leaves the earlier values together as they were and does not mix old with new.
QCoro::Task<> SyncScreen::loadState() {
    QPointer<SyncScreen> self(this);
    std::shared_ptr<SyncRepository> state = m_state;
    std::shared_ptr<BackupPasswordStorage> passwords = m_passwords;
    std::shared_ptr<SyncScreenMedia> media = m_media;
    std::shared_ptr<SyncService> service = m_service;
    try {
        const SyncState stored = co_await state->getOrCreateState();
        const std::optional<QString> remembered = co_await passwords->readPassword();
        // Caught separately so that a failing Drive check does not throw away the state and
        // password already read.
        bool configured = false;
        try {
            configured = co_await media->isGDriveConfigured();
        } catch (...) {
            // No readable configuration counts as none.
        }
        const bool icloudAvailable = co_await service->isICloudAvailable();
        // Leaving here skips the signal as well: there is no page left to emit it.
        if (!self)
            co_return;
        m_folder = stored.syncFolderPath;
        m_deviceId = stored.deviceId;
        m_gdriveEmail = stored.gdriveAccountEmail;
        m_gdriveConfigured = configured;
        m_icloudEnabled = stored.icloudSyncEnabled;
        m_icloudAvailable = icloudAvailable;
        m_lastPushAt = stored.lastPushAt;
        m_lastPullAt = stored.lastPullAt;
        m_gdriveIntervalValue = m_prefs->gdriveAutoInterval();
        m_icloudIntervalValue = m_prefs->icloudAutoInterval();
        // When nothing is remembered, the text the user typed stays in the field.
        if (remembered && !remembered->isEmpty())
            m_password->setText(*remembered);
        showState();
        restyle();
    } catch (...) {
        // The screen keeps what it shows; no notice.
    }
    if (!self)
        co_return;
    // Counted and signalled after a failure too, so that whoever waits for stateLoaded is not left
    // waiting while the page exists.
    ++m_loads;
    Q_EMIT stateLoaded();
}

// Shows the notice itself, so callers simply return on an empty result. The text is not trimmed; a
// password made of spaces is accepted.
std::optional<QString> SyncScreen::requirePassword() {
    const QString text = m_password->text();
    if (text.isEmpty()) {
        AppSnackBar::show(this, tr("Enter the sync password."));
        return std::nullopt;
    }
    return text;
}

// The password is taken by value because a coroutine's reference parameter could dangle after the
// first wait. The storage receives the current choice together with the password.
QCoro::Task<> SyncScreen::persistPasswordChoice(QString password) {
    std::shared_ptr<BackupPasswordStorage> passwords = m_passwords;
    co_await passwords->persistRememberChoice(password, m_rememberChoice);
}

// Notes before an action whether a different password is already remembered, and writes nothing.
// With "a" stored and "b" typed, otherRemembered is true; with nothing stored, or "b" stored, it
// is false. settlePassword uses this once the outcome is known. An empty result makes the callers
// stop without a notice.
QCoro::Task<std::optional<SyncScreen::PasswordHold>> SyncScreen::holdPassword(QString password) {
    std::shared_ptr<BackupPasswordStorage> passwords = m_passwords;
    try {
        const std::optional<QString> remembered = co_await passwords->readPassword();
        co_return PasswordHold{password, remembered && !remembered->isEmpty() && *remembered != password};
    } catch (...) {
        // An unreadable store ends the action before anything starts.
        co_return std::nullopt;
    }
}

// Decides whether the password used may be stored. After a success it is. After a failure it is
// held back when another password is remembered, which an unproven one must not replace, or when
// the failure says the password was wrong. What remains, such as a lost network with nothing else
// remembered, still stores it.
QCoro::Task<> SyncScreen::settlePassword(PasswordHold hold, std::exception_ptr failure) {
    if (failure && (hold.otherRemembered || SyncFailureMessages::isPasswordFailure(failure)))
        co_return;
    co_await persistPasswordChoice(hold.password);
}

// Ticking passes the field's current text to the storage at once. Unticking just records the
// choice, which goes to the storage the next time settlePassword persists.
void SyncScreen::onRememberChanged(bool remember) {
    m_rememberChoice = remember;
    if (remember) {
        auto storing = persistPasswordChoice(m_password->text());
        Q_UNUSED(storing);
    }
}

// One path for the folder, Drive and iCloud. The checks for a password and a connection come
// before setBusy, so their early returns have nothing to undo.
QCoro::Task<> SyncScreen::syncNow(Medium medium) {
    QPointer<SyncScreen> self(this);
    const std::optional<QString> password = requirePassword();
    if (!password)
        co_return;
    switch (medium) {
    case Medium::folder:
        if (!m_folder || m_folder->isEmpty()) {
            AppSnackBar::show(this, SyncFailureMessages::noFolder());
            co_return;
        }
        break;
    case Medium::gdrive:
        if (!m_gdriveEmail || m_gdriveEmail->isEmpty()) {
            AppSnackBar::show(this, SyncFailureMessages::noGDrive());
            co_return;
        }
        break;
    case Medium::icloud:
        if (!m_icloudEnabled) {
            AppSnackBar::show(this, SyncFailureMessages::noICloud());
            co_return;
        }
        break;
    }
    // Read before the run, because afterwards settlePassword has to know what was remembered at
    // its start.
    const std::optional<PasswordHold> hold = co_await holdPassword(*password);
    if (!hold || !self)
        co_return;
    setBusy(true);
    std::shared_ptr<SyncService> service = m_service;
    const QString secret = *password;
    // C++ does not allow co_await inside a catch handler, so the handler just keeps the failure,
    // and settling the password and the notice follow after it.
    std::exception_ptr failure;
    try {
        // An expired Google sign-in is found out before the progress dialog opens, so the user
        // gets the notice alone and the password is neither tried nor stored.
        if (medium == Medium::gdrive) {
            std::shared_ptr<GDriveAuthService> auth = m_container.read(gdriveAuthServiceProvider);
            const bool usable = co_await auth->hasUsableSession();
            if (self && !usable) {
                AppSnackBar::show(this, SyncFailureMessages::gdriveSignInExpired());
                setBusy(false);
                co_return;
            }
        }
        // The session check above may have waited, and the page can have been hidden or destroyed
        // in that time. No dialog is opened then, and a page that still exists is made usable
        // again.
        if (!self || !shown()) {
            if (self)
                setBusy(false);
            co_return;
        }
        // Captures the service and plain values and not the page, so the run does not depend on
        // the page staying alive. The folder case leaves the switch for the last return, which
        // gives the lambda a task to return on each path.
        CloudSyncProgressDialog::Run run = [service, secret, medium](
                                               CloudSyncProgressDialog::ProgressCallback onProgress,
                                               std::shared_ptr<CloudSyncSessionController> session) {
            switch (medium) {
            case Medium::gdrive:
                return service->syncGDriveNow(std::move(onProgress), secret, std::move(session));
            case Medium::icloud:
                return service->syncICloudNow(std::move(onProgress), secret, std::move(session));
            case Medium::folder:
                break;
            }
            return service->syncFolderNow(std::move(onProgress), secret, std::move(session));
        };
        auto running = CloudSyncProgressDialog::runWithProgress(this, run);
        const SyncRunResult result = co_await std::move(running);
        if (!self)
            co_return;
        // Has to come before loadState, which writes the remembered password into the field: in
        // the other order an older stored password would replace the one just used.
        co_await settlePassword(*hold, nullptr);
        if (!self)
            co_return;
        co_await loadState();
        if (!self)
            co_return;
        co_await refreshHomeViews(m_container);
        if (!self)
            co_return;
        AppSnackBar::show(this, syncResultText(result));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        try {
            co_await settlePassword(*hold, failure);
        } catch (...) {
            // The run's own failure is what the user needs to hear of.
        }
        // Settling the password has waited again, so the page is tested once more.
        if (self) {
            // A cancelled run has no text, so it ends here without a notice.
            if (const auto text = SyncFailureMessages::cloudSync(medium, failure))
                AppSnackBar::show(this, *text);
        }
    }
    if (self)
        setBusy(false);
}

// The page does not become busy for this. A chosen folder is shown at once without reloading the
// state, and no choice leaves the present folder in place.
QCoro::Task<> SyncScreen::pickFolder() {
    QPointer<SyncScreen> self(this);
    std::shared_ptr<SyncService> service = m_service;
    const QString prompt = tr("Choose sync folder");
    const std::optional<QString> chosen = co_await service->pickSyncFolder(window(), prompt);
    if (chosen && self) {
        m_folder = chosen;
        showState();
    }
}

// Finishes when the dialog closes; the result is not used. The dialog is a child of the window and
// not of the page, so it does not go away with the page, and it deletes itself on closing.
QCoro::Task<> SyncScreen::showInfoDialog(QString title, QString body) {
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("syncInfoDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto* column = new QVBoxLayout(dialog);
    auto* heading = new QLabel(title, dialog);
    heading->setWordWrap(true);
    heading->setFont(kitFont(KitTextRole::titleMedium, dialog->font()));
    column->addWidget(heading);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* text = new QLabel(body);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label was made without a parent; the scroll area owns it from here on.
    scroll->setWidget(text);
    column->addWidget(scroll, 1);
    auto* buttons = new QDialogButtonBox(dialog);
    // The reject role makes this button end the dialog through reject(), as Escape does.
    QPushButton* back = buttons->addButton(tr("Back"), QDialogButtonBox::RejectRole);
    back->setObjectName(QStringLiteral("syncInfoBack"));
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    column->addWidget(buttons);
    dialog->resize(460, 380);
    dialog->open();
    co_await awaitDialogResult(dialog);
}

QCoro::Task<> SyncScreen::showGDriveSetupGuide() {
    co_await showInfoDialog(tr("Google Drive setup"), gdriveSetupGuideText());
}

// Asks for the configuration anew at the click and does not rely on m_gdriveConfigured from the
// last load. A check that throws counts as not configured, and the user gets the set-up text
// without the page having become busy.
QCoro::Task<> SyncScreen::connectGDrive() {
    QPointer<SyncScreen> self(this);
    std::shared_ptr<SyncScreenMedia> media = m_media;
    bool configured = false;
    try {
        configured = co_await media->isGDriveConfigured();
    } catch (...) {
        configured = false;
    }
    if (!self)
        co_return;
    if (!configured) {
        co_await showInfoDialog(
            SyncFailureMessages::gdriveNotConfigured(),
            tr("Google Drive sync needs two OAuth clients in the same Google Cloud project. Put the client ID of "
               "the web application client under WEB_CLIENT_ID in the packaged file "
               "assets/config/gdrive_oauth.json. Never package the client secret."));
        co_return;
    }
    // showState hides the warning and restyle turns the help button's warning sign back into a
    // plain help icon.
    m_gdriveConfigured = true;
    setBusy(true);
    showState();
    restyle();
    std::shared_ptr<SyncService> service = m_service;
    std::exception_ptr failure;
    try {
        const QString email = co_await service->connectGDrive();
        if (self) {
            // Taken straight from the sign-in without reloading the state; showState then offers
            // "Disconnect" and the card's other controls follow the account.
            m_gdriveEmail = email;
            showState();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        const QString appleTitle = tr("Google sign-in setup incomplete");
        // Starts as a notice, so branches that just fill in `text` can leave it alone; branches
        // that need a set-up dialog change it.
        enum class Show { none, notice, appleSetup, consoleSetup } show = Show::notice;
        QString text;
        // The failure is sorted in stages: signInFailure first, then the codes of a
        // GDriveAuthException, then isGDriveAppleSetupFailure. What none of them knows is shown
        // through errorWith.
        if (const auto signIn = media->signInFailure(failure)) {
            switch (signIn->kind) {
            case GDriveSignInFailure::Kind::cancelled:
                // A cancelled sign-in is told to the user, whereas a cancelled sync run ends
                // without a word.
                text = tr("Google sign-in was cancelled.");
                break;
            case GDriveSignInFailure::Kind::keychain:
                show = Show::appleSetup;
                break;
            case GDriveSignInFailure::Kind::consoleSetup:
                show = Show::consoleSetup;
                break;
            case GDriveSignInFailure::Kind::other:
                text = SyncFailureMessages::errorWith(signIn->text);
                break;
            }
        } else {
            try {
                std::rethrow_exception(failure);
            } catch (const GDriveAuthException& e) {
                if (e.code() == QLatin1String("not_configured"))
                    text = SyncFailureMessages::gdriveNotConfigured();
                else if (e.code() == QLatin1String("apple_client_missing"))
                    show = Show::appleSetup;
                else
                    text = SyncFailureMessages::errorWith(e.code());
            } catch (...) {
                if (media->isGDriveAppleSetupFailure(failure))
                    show = Show::appleSetup;
                else
                    text = SyncFailureMessages::errorWith(SyncFailureMessages::textOf(failure));
            }
        }
        // Kept outside the handlers above because the dialogs are awaited. The page stays busy
        // until such a dialog is closed.
        switch (show) {
        case Show::notice:
            AppSnackBar::show(this, text);
            break;
        case Show::appleSetup:
            co_await showInfoDialog(appleTitle, gdriveSetupGuideText());
            break;
        case Show::consoleSetup:
            co_await showInfoDialog(
                appleTitle,
                tr("1. Create two OAuth clients in the same Google Cloud project: a web application client, whose "
                   "client ID goes under WEB_CLIENT_ID, and the client for this platform, whose client ID goes "
                   "under IOS_CLIENT_ID in assets/config/gdrive_oauth.json.\n"
                   "2. Enable the Google Drive API for the project.\n"
                   "3. Add the scope drive.file to the OAuth consent screen.\n"
                   "4. Add your Google account as a test user while the app is in testing.\n"
                   "5. Rebuild the application."));
            break;
        case Show::none:
            break;
        }
    }
    if (self)
        setBusy(false);
}

// The account is cleared only after the service has succeeded. With no email left, the closing
// setBusy(false) keeps the interval and "Sync now" disabled.
QCoro::Task<> SyncScreen::disconnectGDrive() {
    QPointer<SyncScreen> self(this);
    setBusy(true);
    std::shared_ptr<SyncService> service = m_service;
    try {
        co_await service->disconnectGDrive();
        if (self) {
            m_gdriveEmail.reset();
            showState();
        }
    } catch (...) {
        // No notice: the account row keeps what it shows.
    }
    if (self)
        setBusy(false);
}

// Success sets the flag directly, without reloading the state, and the closing setBusy(false) then
// enables the interval and "Sync now". The failure is kept until after the handler, as in syncNow,
// though nothing is awaited for it here.
QCoro::Task<> SyncScreen::connectICloud() {
    QPointer<SyncScreen> self(this);
    setBusy(true);
    std::shared_ptr<SyncService> service = m_service;
    std::exception_ptr failure;
    try {
        co_await service->connectICloud();
        if (self) {
            m_icloudEnabled = true;
            showState();
            AppSnackBar::show(this, tr("iCloud sync enabled."));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        AppSnackBar::show(this, SyncFailureMessages::connectICloud(failure));
    if (self)
        setBusy(false);
}

// The reverse of connectICloud. The flag is dropped only after the service has succeeded, so a
// failure leaves the card as connected.
QCoro::Task<> SyncScreen::disconnectICloud() {
    QPointer<SyncScreen> self(this);
    setBusy(true);
    std::shared_ptr<SyncService> service = m_service;
    try {
        co_await service->disconnectICloud();
        if (self) {
            m_icloudEnabled = false;
            showState();
        }
    } catch (...) {
        // No notice.
    }
    if (self)
        setBusy(false);
}

// Contains no wait, so it has finished when the call returns. The field is updated along with the
// preference because showState writes the field back into the dropdown; with the old value there,
// the user's choice would jump back.
QCoro::Task<> SyncScreen::onGDriveAutoIntervalChanged(std::optional<PeriodicInterval> interval) {
    if (!interval)
        co_return;
    m_prefs->setGdriveAutoInterval(*interval);
    m_gdriveIntervalValue = *interval;
    showState();
}

// Works as the Drive version does, with iCloud's own preference and field.
QCoro::Task<> SyncScreen::onICloudAutoIntervalChanged(std::optional<PeriodicInterval> interval) {
    if (!interval)
        co_return;
    m_prefs->setIcloudAutoInterval(*interval);
    m_icloudIntervalValue = *interval;
    showState();
}

// Shares its ending with syncNow but asks the user first. The service gets the password and no
// medium, so one restore covers the connected sources.
QCoro::Task<> SyncScreen::restoreFromSyncStorage() {
    QPointer<SyncScreen> self(this);
    const std::optional<QString> password = requirePassword();
    if (!password)
        co_return;
    // One of the three sources is enough.
    const bool hasSource =
        (m_folder && !m_folder->isEmpty()) || (m_gdriveEmail && !m_gdriveEmail->isEmpty()) || m_icloudEnabled;
    if (!hasSource) {
        AppSnackBar::show(this, SyncFailureMessages::noSource());
        co_return;
    }
    auto* question = new ConfirmActionDialog(tr("Restore from sync?"),
                                             tr("Re-reads all sync files from your folder, Google Drive, and "
                                                "iCloud (if connected), including files "
                                                "already processed. Missing entries are added; existing ones "
                                                "are updated by UUID. Nothing is deleted."),
                                             tr("Cancel"), tr("Restore"), false, window());
    question->setFilledAction();
    question->setObjectName(QStringLiteral("syncRestoreQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->open();
    QCoro::Task<int> asking = awaitDialogResult(question);
    const int answer = co_await asking;
    // The question belongs to the window, so the page can go while it is open. `self` is tested
    // before shown(), which reads the page.
    if (answer != QDialog::Accepted || !self || !shown())
        co_return;
    // Read after the answer, so that a declined restore does not touch the password store.
    const std::optional<PasswordHold> hold = co_await holdPassword(*password);
    if (!hold || !self)
        co_return;
    setBusy(true);
    std::shared_ptr<SyncService> service = m_service;
    std::exception_ptr failure;
    try {
        const SyncRestoreResult r = co_await service->restoreFromSyncStorage(hold->password);
        if (!self)
            co_return;
        // Stored before loadState reads the remembered password back, as in syncNow.
        co_await settlePassword(*hold, nullptr);
        if (!self)
            co_return;
        co_await loadState();
        if (!self)
            co_return;
        co_await refreshHomeViews(m_container);
        if (!self)
            co_return;
        // One count above zero is enough for the first text: 4 files without a new entry give
        // "Restored from 4 sync file(s): 0 entries added or updated."
        if (r.totalFiles() > 0 || r.totalImported() > 0)
            AppSnackBar::show(this, tr("Restored from %1 sync file(s): %2 entries added or updated.")
                                        .arg(r.totalFiles())
                                        .arg(r.totalImported()));
        else
            AppSnackBar::show(this, tr("No entries could be restored from sync storage."));
    } catch (...) {
        failure = std::current_exception();
    }
    // Waits again, so it stands outside the handler. settlePassword leaves the stored password
    // alone when this one did not open a file.
    if (failure && self) {
        try {
            co_await settlePassword(*hold, failure);
        } catch (...) {
            // The restore's own failure is what the user needs to hear of.
        }
        if (self)
            AppSnackBar::show(this, SyncFailureMessages::restore(failure));
    }
    if (self)
        setBusy(false);
}

// The home views are refreshed only when entries were merged; a review that changed nothing leaves
// them alone.
QCoro::Task<> SyncScreen::reviewDuplicates() {
    QPointer<SyncScreen> self(this);
    setBusy(true);
    try {
        const int merged = co_await DuplicateReviewAction::runDuplicateReview(this, m_container);
        if (self && merged > 0)
            co_await refreshHomeViews(m_container);
    } catch (...) {
        // The review shows its own notices; a failed refresh leaves the
        // home views to their next change.
    }
    if (self)
        setBusy(false);
}

// ---------------------------------------------------------------- Wi-Fi

namespace sync_screen_detail {

// One Wi-Fi action's shared flags: whether the progress still reaches the
// dialog, whether the user cancelled, and the dialog while it is open.
struct LanRun {
    // The session coroutine, the progress callback and the dialog's cancel action share one LanRun
    // through a shared_ptr, so it lives until the last of them is gone.
    std::shared_ptr<LanSyncProgressHolder> holder;
    bool listening = true;
    bool cancelledByUser = false;
    bool dialogOpen = false;
    QPointer<QDialog> dialog;

    // The flag is cleared before closing, so a second call, after Cancel for example, does
    // nothing. The QPointer covers a dialog that has already deleted itself. A close made from
    // code is not spontaneous, so LanSyncProgressDialog lets it through.
    void closeDialog() {
        if (!dialogOpen)
            return;
        dialogOpen = false;
        if (dialog)
            dialog->close();
    }
};

// The callback holds the run and not the page. Once `listening` is off, reports that arrive late
// are dropped.
SyncService::LanProgressCallback progressTo(std::shared_ptr<LanRun> run) {
    return [run](const LanSyncProgress& progress) {
        if (run->listening)
            run->holder->setState(progress);
    };
}

} // namespace sync_screen_detail

// The ending of a successful session, in the same order as in syncNow: the password is stored
// before loadState reads it back. The page is tested after each wait, and the notice comes last.
QCoro::Task<> SyncScreen::finishLanRun(PasswordHold hold, SyncRunResult result) {
    QPointer<SyncScreen> self(this);
    co_await settlePassword(hold, nullptr);
    if (!self)
        co_return;
    co_await loadState();
    if (!self)
        co_return;
    co_await refreshHomeViews(m_container);
    if (!self)
        co_return;
    AppSnackBar::show(this, syncResultText(result));
}

// The missing payload is what tells runLanSession to act as the host.
QCoro::Task<> SyncScreen::startLanHost() {
    QPointer<SyncScreen> self(this);
    const std::optional<QString> password = requirePassword();
    if (!password)
        co_return;
    const std::optional<PasswordHold> hold = co_await holdPassword(*password);
    if (!hold || !self)
        co_return;
    co_await runLanSession(*hold, std::nullopt);
}

// The password is asked for before the scanner opens, so nobody scans a code in vain. Going back
// from the scanner gives no payload and ends the action without a notice.
QCoro::Task<> SyncScreen::scanAndSync() {
    QPointer<SyncScreen> self(this);
    const std::optional<QString> password = requirePassword();
    if (!password)
        co_return;
    std::shared_ptr<SyncScreenMedia> media = m_media;
    const std::optional<LanQrPayload> payload = co_await media->scanPairingCode(this);
    if (!self || !payload)
        co_return;
    const std::optional<PasswordHold> hold = co_await holdPassword(*password);
    if (!hold || !self)
        co_return;
    co_await runLanSession(*hold, payload);
}

// Runs either side of a Wi-Fi session: host when there is no scanned code, client when there is
// one. Both sides open a progress dialog, wait for the service and meet again for closing the
// dialog, the notice and the end of the busy state.
QCoro::Task<> SyncScreen::runLanSession(PasswordHold hold, std::optional<LanQrPayload> scanned) {
    QPointer<SyncScreen> self(this);
    const bool host = !scanned;
    setBusy(true);
    auto run = std::make_shared<ssc::LanRun>();
    // Starts in the phase that LanSyncProgressDialog itself begins with, so the first step is
    // right before any report arrives.
    run->holder = std::make_shared<LanSyncProgressHolder>(
        LanSyncProgress::of(host ? LanSyncPhase::waitingForPeer : LanSyncPhase::connecting));
    std::shared_ptr<SyncService> service = m_service;
    std::shared_ptr<SyncScreenMedia> media = m_media;
    std::exception_ptr failure;
    bool finished = false;
    try {
        std::optional<SyncRunResult> result;
        if (host && self && shown()) {
            // Hosting takes two calls. This one yields the handle with the pairing code for the
            // dialog, and finalizeLanHostSession then waits for the other device and does the
            // exchange.
            const LanHostStart start = co_await service->startLanHost(ssc::progressTo(run), hold.password);
            std::shared_ptr<LanHostHandle> handle = start.handle;
            if (self && shown()) {
                // The cancel action captures the run and the handle but not the page.
                // cancelledByUser is set before the handle is stopped, so that whatever the
                // session returns is known to follow a cancel. The dialog closes at once and does
                // not wait for the session to wind down.
                run->dialog = media->openLanProgress(this, run->holder, handle->qrPayload(), true, [run, handle] {
                    run->cancelledByUser = true;
                    auto stopping = handle->cancel();
                    Q_UNUSED(stopping);
                    run->closeDialog();
                });
                // Until this is set, closeDialog does nothing.
                run->dialogOpen = true;
                result = co_await service->finalizeLanHostSession(handle, ssc::progressTo(run), hold.password);
            } else {
                // The screen went while the host started: nobody can see its code.
                auto stopping = handle->cancel();
                Q_UNUSED(stopping);
            }
        } else if (!host && self && shown()) {
            // The client has no host handle, so its cancel action stops the session through this
            // controller, which the service receives as well.
            auto controller = std::make_shared<LanSyncSessionController>();
            run->dialog = media->openLanProgress(this, run->holder, std::nullopt, false, [run, controller] {
                run->cancelledByUser = true;
                controller->cancel();
                run->closeDialog();
            });
            run->dialogOpen = true;
            result = co_await service->syncLanClient(ssc::progressTo(run), hold.password, *scanned, controller);
        }
        if (self)
            run->closeDialog();
        // A cancel ends the action quietly, also when the session finished
        // just after it.
        if (result && self && shown() && !run->cancelledByUser) {
            // Set before the ending runs: should storing the password or refreshing fail there,
            // the failure path below must not settle the password again as if the session had
            // failed.
            finished = true;
            co_await finishLanRun(hold, *result);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // From here on late progress no longer reaches the holder, whether the session succeeded or
    // failed.
    run->listening = false;
    if (failure && self) {
        // Does nothing when the dialog was already closed, by Cancel or after the session.
        run->closeDialog();
        if (!finished) {
            try {
                co_await settlePassword(hold, failure);
            } catch (...) {
                // The session's own failure is what the user needs to hear of.
            }
        }
        if (self) {
            // lanSession returns no text for a cancelled session, which then ends quietly.
            if (const auto text = SyncFailureMessages::lanSession(failure))
                AppSnackBar::show(this, *text);
        }
    }
    if (self)
        setBusy(false);
}

namespace sync_screen_detail {
// The factory makes a new SyncScreen without a parent at each call, so its caller has to take the
// widget over.
const ScreenRegistry::Registration kSyncRoute{
    "settingsSync",
    [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new SyncScreen(container); }};
} // namespace sync_screen_detail

} // namespace velkaris
