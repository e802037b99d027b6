#include "sync_screen.h"

#include "core/router/screen_registry.h"
#include "core/security/developer_mode.h"
#include "core/backup/backup_password_storage.h"
#include "core/backup/tarvo_format_exception.h"
#include "features/sync/data/sync_repository.h"
#include "features/sync/data/sync_service.h"
#include "features/sync/domain/sync_exception.h"
#include "features/sync/presentation/cloud_sync_progress_dialog.h"
#include "features/sync/presentation/sync_method_card.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/password_row.h"
#include "shared/widgets/settings_category_section.h"
#include "shared/widgets/settings_document_layout.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

namespace sync_screen_detail {

QLabel* wrapped(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    return label;
}

QString errorWith(const QString& codeOrText) {
    return SyncScreen::tr("Error: ") + codeOrText;
}

QString failureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SyncException& e) {
        return e.code();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

} // namespace sync_screen_detail

namespace ssc = sync_screen_detail;

SyncScreen::SyncScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container), m_service(container.read(syncServiceProvider)),
      m_state(container.read(syncRepositoryProvider)),
      m_passwords(container.read(backupPasswordStorageProvider)),
      m_developerMode(container.read(effectiveDeveloperModeProvider)) {
    setObjectName(QStringLiteral("syncScreen"));
    m_busySpin.setStartValue(0.0);
    m_busySpin.setEndValue(360.0);
    m_busySpin.setDuration(900);
    m_busySpin.setLoopCount(-1);
    connect(&m_busySpin, &QVariantAnimation::valueChanged, this, [this] { paintSyncNowIcon(); });
    buildUi();
    connect(m_developerMode.get(), &NotifierBase::changed, this,
            [this] { m_maintenance->setVisible(m_developerMode->state()); });
    auto loading = loadState();
    Q_UNUSED(loading);
}

SyncScreen::~SyncScreen() = default;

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
    m_password = m_passwordRow->field();
    m_password->setObjectName(QStringLiteral("syncPassword"));
    auto* rememberRow = new QWidget(this);
    auto* rememberColumn = new QVBoxLayout(rememberRow);
    rememberColumn->setContentsMargins(12, 8, 12, 8);
    rememberColumn->setSpacing(2);
    m_remember = new QCheckBox(rememberRow);
    m_remember->setObjectName(QStringLiteral("syncRemember"));
    m_remember->setChecked(true);
    m_rememberLine = ssc::wrapped(rememberRow);
    m_rememberLine->setContentsMargins(26, 0, 0, 0);
    rememberColumn->addWidget(m_remember);
    rememberColumn->addWidget(m_rememberLine);
    connect(m_remember, &QCheckBox::toggled, this, &SyncScreen::onRememberChanged);
    m_passwordSection =
        new SettingsCategorySection(QString(), {m_passwordNote, m_passwordRow, rememberRow}, this);

    // The folder card.
    auto* folderRow = new QWidget;
    auto* folderLine = new QHBoxLayout(folderRow);
    folderLine->setContentsMargins(0, 0, 0, 0);
    folderLine->setSpacing(12);
    auto* folderTexts = new QVBoxLayout;
    folderTexts->setSpacing(2);
    m_folderHeading = new QLabel(folderRow);
    m_folderPath = ssc::wrapped(folderRow);
    m_folderPath->setObjectName(QStringLiteral("syncFolderPath"));
    m_folderPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderTexts->addWidget(m_folderHeading);
    folderTexts->addWidget(m_folderPath);
    folderLine->addLayout(folderTexts, 1);
    m_chooseFolder = new QPushButton(folderRow);
    m_chooseFolder->setObjectName(QStringLiteral("syncChooseFolder"));
    m_chooseFolder->setFlat(true);
    connect(m_chooseFolder, &QPushButton::clicked, this, [this] {
        auto picking = pickFolder();
        Q_UNUSED(picking);
    });
    folderLine->addWidget(m_chooseFolder, 0, Qt::AlignVCenter);
    m_syncFolder = new QPushButton;
    m_syncFolder->setObjectName(QStringLiteral("syncFolderNow"));
    m_syncFolder->setMinimumHeight(40);
    connect(m_syncFolder, &QPushButton::clicked, this, [this] {
        auto syncing = syncFolder();
        Q_UNUSED(syncing);
    });
    m_folderCard = new SyncMethodCard(QStringLiteral("folder"), {folderRow, m_syncFolder}, nullptr, this);

    // Developer maintenance: the full restore.
    m_restore = new QPushButton(this);
    m_restore->setObjectName(QStringLiteral("syncRestore"));
    m_restore->setFlat(true);
    m_restore->setStyleSheet(QStringLiteral("text-align: left; padding: 12px 16px;"));
    connect(m_restore, &QPushButton::clicked, this, [this] {
        auto restoring = restoreFromSyncStorage();
        Q_UNUSED(restoring);
    });
    m_maintenance = new SettingsCategorySection(QString(), {m_restore}, this);
    m_maintenance->setVisible(m_developerMode->state());

    // Last activity, once the device's sync identity is known.
    m_activity = new QWidget(this);
    auto* activityColumn = new QVBoxLayout(m_activity);
    activityColumn->setContentsMargins(4, 4, 4, 4);
    activityColumn->setSpacing(6);
    m_activityHeading = new QLabel(m_activity);
    activityColumn->addWidget(m_activityHeading);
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

    auto* page = new SettingsDocumentLayout(
        {m_intro, m_passwordSection, m_folderCard, m_maintenance, m_activity}, this);
    column->addWidget(page, 1);
    retranslate();
    restyle();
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
    m_folderCard->setTexts(tr("Folder sync (desktop)"),
                           tr("Optional: replicate the sync folder with Syncthing or another tool."));
    m_folderHeading->setText(tr("Sync folder"));
    m_chooseFolder->setText(tr("Choose folder"));
    m_syncFolder->setText(tr("Sync now"));
    m_maintenance->setTitle(tr("Maintenance"));
    m_restore->setText(tr("Restore from sync storage"));
    m_activityHeading->setText(tr("Last activity"));
    showState();
}

void SyncScreen::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const qreal dpr = devicePixelRatioF();
    paintSyncNowIcon();
    m_restore->setIcon(FontIcon::icon(u"restore", scheme.onSurfaceVariant()));
    m_pushIcon->setPixmap(FontIcon::pixmap(u"upload", 18, scheme.onSurfaceVariant(), dpr));
    m_pullIcon->setPixmap(FontIcon::pixmap(u"download", 18, scheme.onSurfaceVariant(), dpr));
    for (QLabel* muted : {m_rememberLine, m_passwordNote, m_folderPath}) {
        muted->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name()));
        muted->setFont(kitFont(KitTextRole::bodySmall, font()));
    }
    for (QLabel* heading : {m_activityHeading, m_folderHeading})
        heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
}

void SyncScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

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

QString SyncScreen::syncResultText(const SyncRunResult& r) {
    if (r.pushedEntries == 0 && r.importedEntries == 0 && r.skippedDuplicates == 0)
        return tr("Already up to date.");
    const QString dot = QStringLiteral(" · ");
    return tr("Pushed %n entries", nullptr, r.pushedEntries) + dot + tr("%1 imported").arg(r.importedEntries) + dot +
           tr("%n duplicates skipped", nullptr, r.skippedDuplicates);
}

std::optional<QString> SyncScreen::folderSyncFailureText(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TarvoFormatException&) {
        return tr("Wrong password or corrupted sync file.");
    } catch (const SyncException& e) {
        if (e.code() == QLatin1String("cancelled"))
            return std::nullopt;
        if (e.code() == QLatin1String("invalid_format"))
            return tr("Wrong password or corrupted sync file.");
        if (e.code() == QLatin1String("no_folder"))
            return tr("Choose a sync folder first.");
        return ssc::errorWith(e.code());
    } catch (...) {
        return ssc::errorWith(ssc::failureText(std::current_exception()));
    }
}

void SyncScreen::showState() {
    m_folderPath->setText(m_folder && !m_folder->isEmpty() ? *m_folder : tr("No folder selected"));
    m_lastPush->setText(tr("Last push: ") + formatWhen(m_lastPushAt));
    m_lastPull->setText(tr("Last pull: ") + formatWhen(m_lastPullAt));
    m_activity->setVisible(m_deviceId.has_value());
}

// While busy, a turning three-quarter ring (18 px, stroke 2) in place of the
// icon; it moves as long as the interface thread is free.
void SyncScreen::paintSyncNowIcon() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    if (!m_busy) {
        m_syncFolder->setIcon(FontIcon::icon(u"sync", scheme.onSurface));
        return;
    }
    constexpr int kSize = 18;
    constexpr double kStroke = 2.0;
    const qreal dpr = devicePixelRatioF();
    QPixmap ring(QSize(kSize, kSize) * dpr);
    ring.setDevicePixelRatio(dpr);
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(scheme.onSurfaceVariant(), kStroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    const QRectF box = QRectF(0, 0, kSize, kSize).adjusted(kStroke, kStroke, -kStroke, -kStroke);
    painter.drawArc(box, int(-m_busySpin.currentValue().toDouble() * 16), 270 * 16);
    painter.end();
    QIcon icon;
    // The button is disabled while busy: the ring keeps its colour there.
    icon.addPixmap(ring, QIcon::Normal);
    icon.addPixmap(ring, QIcon::Disabled);
    m_syncFolder->setIcon(icon);
}

void SyncScreen::setBusy(bool busy) {
    m_busy = busy;
    if (busy)
        m_busySpin.start();
    else
        m_busySpin.stop();
    m_back->setEnabled(!busy);
    for (QWidget* w : {static_cast<QWidget*>(m_password), static_cast<QWidget*>(m_remember),
                       static_cast<QWidget*>(m_chooseFolder), static_cast<QWidget*>(m_syncFolder),
                       static_cast<QWidget*>(m_restore)})
        w->setEnabled(!busy);
    restyle();
}

QCoro::Task<> SyncScreen::loadState() {
    QPointer<SyncScreen> self(this);
    std::shared_ptr<SyncRepository> state = m_state;
    std::shared_ptr<BackupPasswordStorage> passwords = m_passwords;
    try {
        const SyncState stored = co_await state->getOrCreateState();
        const std::optional<QString> remembered = co_await passwords->readPassword();
        if (!self)
            co_return;
        m_folder = stored.syncFolderPath;
        m_deviceId = stored.deviceId;
        m_driveEmail = stored.gdriveAccountEmail;
        m_icloudEnabled = stored.icloudSyncEnabled;
        m_lastPushAt = stored.lastPushAt;
        m_lastPullAt = stored.lastPullAt;
        if (remembered && !remembered->isEmpty())
            m_password->setText(*remembered);
        showState();
    } catch (...) {
        // The screen keeps what it shows; no notice.
    }
    if (!self)
        co_return;
    ++m_loads;
    Q_EMIT stateLoaded();
}

std::optional<QString> SyncScreen::requirePassword() {
    const QString text = m_password->text();
    if (text.isEmpty()) {
        AppSnackBar::show(this, tr("Enter the sync password."));
        return std::nullopt;
    }
    return text;
}

QCoro::Task<> SyncScreen::persistPasswordChoice(QString password) {
    std::shared_ptr<BackupPasswordStorage> passwords = m_passwords;
    co_await passwords->persistRememberChoice(password, m_rememberChoice);
}

void SyncScreen::onRememberChanged(bool remember) {
    m_rememberChoice = remember;
    if (remember) {
        auto storing = persistPasswordChoice(m_password->text());
        Q_UNUSED(storing);
    }
}

QCoro::Task<> SyncScreen::syncFolder() {
    QPointer<SyncScreen> self(this);
    const std::optional<QString> password = requirePassword();
    if (!password)
        co_return;
    if (!m_folder || m_folder->isEmpty()) {
        AppSnackBar::show(this, tr("Choose a sync folder first."));
        co_return;
    }
    try {
        co_await persistPasswordChoice(*password);
    } catch (...) {
        co_return;
    }
    if (!self)
        co_return;
    setBusy(true);
    std::shared_ptr<SyncService> service = m_service;
    const QString secret = *password;
    try {
        CloudSyncProgressDialog::Run run = [service,
                                            secret](CloudSyncProgressDialog::ProgressCallback onProgress,
                                                    std::shared_ptr<CloudSyncSessionController> session) {
            return service->syncFolderNow(std::move(onProgress), secret, std::move(session));
        };
        auto running = CloudSyncProgressDialog::runWithProgress(this, run);
        const SyncRunResult result = co_await std::move(running);
        if (self) {
            co_await persistPasswordChoice(secret);
            if (self) {
                co_await loadState();
                if (self)
                    AppSnackBar::show(this, syncResultText(result));
            }
        }
    } catch (...) {
        if (self) {
            if (const auto text = folderSyncFailureText(std::current_exception()))
                AppSnackBar::show(this, *text);
        }
    }
    if (self)
        setBusy(false);
}

QCoro::Task<> SyncScreen::pickFolder() {
    QPointer<SyncScreen> self(this);
    std::shared_ptr<SyncService> service = m_service;
    const std::optional<QString> chosen =
        co_await service->pickSyncFolder(window(), tr("Choose sync folder"));
    if (chosen && self) {
        m_folder = chosen;
        showState();
    }
}

QCoro::Task<> SyncScreen::restoreFromSyncStorage() {
    QPointer<SyncScreen> self(this);
    const std::optional<QString> password = requirePassword();
    if (!password)
        co_return;
    const bool hasSource =
        (m_folder && !m_folder->isEmpty()) || (m_driveEmail && !m_driveEmail->isEmpty()) || m_icloudEnabled;
    if (!hasSource) {
        AppSnackBar::show(this,
                          tr("Configure a sync folder, connect Google Drive, or connect iCloud first."));
        co_return;
    }
    auto* question = new ConfirmActionDialog(tr("Restore from sync?"),
                                             tr("Re-reads all sync files from your folder, Google Drive, and "
                                                "iCloud (if connected), including files "
                                                "already processed. Missing entries are added; existing ones "
                                                "are updated by UUID. Nothing is deleted."),
                                             tr("Cancel"), tr("Restore"), false, window());
    question->setObjectName(QStringLiteral("syncRestoreQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->open();
    QCoro::Task<int> asking = awaitDialogResult(question);
    const int answer = co_await asking;
    if (answer != QDialog::Accepted || !self)
        co_return;
    const QString secret = *password;
    co_await persistPasswordChoice(secret);
    if (!self)
        co_return;
    setBusy(true);
    std::shared_ptr<SyncService> service = m_service;
    try {
        const SyncRestoreResult r = co_await service->restoreFromSyncStorage(secret);
        if (self) {
            co_await persistPasswordChoice(secret);
            if (self)
                co_await loadState();
            if (self) {
                if (r.totalFiles() > 0 || r.totalImported() > 0)
                    AppSnackBar::show(this, tr("Restored from %1 sync file(s): %2 entries added or updated.")
                                                .arg(r.totalFiles())
                                                .arg(r.totalImported()));
                else
                    AppSnackBar::show(this, tr("No entries could be restored from sync storage."));
            }
        }
    } catch (...) {
        if (self) {
            QString text;
            try {
                std::rethrow_exception(std::current_exception());
            } catch (const TarvoFormatException&) {
                text = tr("Wrong password or corrupted sync file.");
            } catch (const SyncException& e) {
                if (e.code() == QLatin1String("no_sync_source"))
                    text = tr("Configure a sync folder, connect Google Drive, or connect iCloud first.");
                else if (e.code() == QLatin1String("invalid_format"))
                    text = tr("Wrong password or corrupted sync file.");
                else
                    text = ssc::errorWith(e.code());
            } catch (...) {
                text = ssc::errorWith(ssc::failureText(std::current_exception()));
            }
            AppSnackBar::show(this, text);
        }
    }
    if (self)
        setBusy(false);
}

namespace sync_screen_detail {
const ScreenRegistry::Registration kSyncRoute{
    "settingsSync",
    [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new SyncScreen(container); }};
} // namespace sync_screen_detail

} // namespace velkaris
