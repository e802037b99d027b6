#include "app/velkaris_app.h"

#include "core/debug/velkaris_log.h"
#include "core/entry/entries_maintenance_hooks.h"
#include "core/l10n/app_translations.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/app_router.h"
#include "core/settings/preference_store.h"
#include "core/tasks/background_task_lock.h"
#include "core/theme/app_theme.h"
#include "core/theme/theme_mode_notifier.h"
#include "features/backup/data/backup_auto_runner.h"
#include "features/backup/presentation/backup_reminder_host.h"
#include "features/capture/data/capture_draft_session.h"
#include "features/email/data/email_auto_runner.h"
#include "features/proof/data/proof_reconciliation_auto_runner.h"
#include "features/sync/data/sync_auto_runner.h"
#include "features/sync/presentation/cloud_sync_overlay_host.h"
#include "shared/widgets/app_snack_bar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QVBoxLayout>

namespace velkaris {

VelkarisApp::VelkarisApp(ProviderContainer& container, StartupSchedule schedule, QWidget* parent)
    : QWidget(parent), m_container(container), m_schedule(schedule), m_router(container.read(appRouterProvider)),
      m_view(new RouterView(this)), m_share(container.read(shareIntentServiceProvider)) {
    setObjectName(QStringLiteral("velkarisRoot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // Every page sits on the surface colour, under the sync overlay and the
    // backup reminder.
    m_router->setPageWrapper([](QWidget* page) -> QWidget* {
        auto* box = new CloudSyncOverlayHost(new BackupReminderHost(page ? page : new QWidget));
        box->setAutoFillBackground(true);
        return box;
    });

    // Theme and language follow their settings while the application runs.
    listenTo(container.read(themeModeProvider).get(), this, [this] { applyTheme(); });
    connect(container.read(platformBrightnessProvider).get(), &PlatformBrightness::changed, this,
            [this] { applyTheme(); });
    listenTo(container.read(localeProvider).get(), this, [this] { applyLanguage(); });
    applyTheme();
    applyLanguage();

    m_router->attach(m_view);
    AppSnackBar::navigatorKey.attach(this);

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationStateChanged(state); });
    // Share intake starts now; nothing waits for it.
    auto share = m_share;
    QPointer<VelkarisApp> self(this);
    [](std::shared_ptr<ShareIntentService> service, QPointer<VelkarisApp> app) -> QCoro::Task<> {
        co_await service->initialize([app](const SharePayload& payload) {
            if (app) app->openCaptureFromShare(payload);
        });
    }(share, self);
}

VelkarisApp::~VelkarisApp() {
    for (auto& timer : m_startupTimers) {
        if (timer) timer->stop();
    }
    m_startupTimers.clear();
    if (m_syncRunner) m_syncRunner->stopForegroundTimer();
    if (m_backupRunner) m_backupRunner->stopForegroundTimer();
    if (m_emailRunner) m_emailRunner->stopForegroundTimer();
    if (m_proofRunner) m_proofRunner->stopForegroundTimer();
    m_router->attach(nullptr);
}

QColor VelkarisApp::surfaceColor() const {
    return (m_dark ? AppTheme::dark() : AppTheme::light()).scheme().surface;
}

void VelkarisApp::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(rect(), surfaceColor());
    QWidget::paintEvent(event);
    if (!m_firstFrameDrawn) {
        m_firstFrameDrawn = true;
        QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
    }
}

void VelkarisApp::applyTheme() {
    const auto mode = m_container.read(themeModeProvider)->state();
    m_dark = isDarkAppAppearance(mode, m_container.read(platformBrightnessProvider)->isDark());
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        (m_dark ? AppTheme::dark() : AppTheme::light()).applyTo(*app);
    }
    update();
}

void VelkarisApp::applyLanguage() {
    AppTranslations::apply(resolveAppLanguage(m_container.read(localeProvider)->state(), systemUiLanguages()));
}

void VelkarisApp::afterFirstFrame() {
    warmHomeData();
    startAutoRunners();
    scheduleDeferredStartupMaintenance();
}

void VelkarisApp::warmHomeData() {
    try {
        m_container.read(entriesMaintenanceHooksProvider)->warmUp();
    } catch (...) {
        VelkarisLog::e(QStringLiteral("App"), QStringLiteral("Opening the entry store failed"),
                       std::current_exception());
    }
}

void VelkarisApp::startAutoRunners() {
    m_syncRunner = m_container.read(syncAutoRunnerProvider);
    m_backupRunner = m_container.read(backupAutoRunnerProvider);
    m_emailRunner = m_container.read(emailAutoRunnerProvider);
    m_proofRunner = m_container.read(proofReconciliationAutoRunnerProvider);
    m_syncRunner->startForegroundTimer();
    m_backupRunner->startForegroundTimer();
    m_emailRunner->startForegroundTimer();
    m_proofRunner->startForegroundTimer();

    scheduleAfterStartup(m_schedule.syncTick, [this] { m_syncRunner->tick(true); });
    scheduleAfterStartup(m_schedule.backupTick, [this] { m_backupRunner->tick(); });
    scheduleAfterStartup(m_schedule.emailTick, [this] { m_emailRunner->tick(true); });
    scheduleAfterStartup(m_schedule.proofTick, [this] { m_proofRunner->tick(true); });
}

void VelkarisApp::scheduleDeferredStartupMaintenance() {
    // Created after the tick timers: at an equal delay the e-mail tick goes first.
    scheduleAfterStartup(m_schedule.entriesCleanup, [this] { migrateExistingEntries(); });
    scheduleAfterStartup(m_schedule.trashPurge, [this] { purgeExpiredTrash(); });
}

void VelkarisApp::scheduleAfterStartup(std::chrono::milliseconds delay, std::function<void()> action) {
    // Parented to the root view: a timer never fires once the view is gone.
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [timer, action = std::move(action)] {
        action();
        timer->deleteLater();
    });
    m_startupTimers.emplace_back(timer);
    timer->start(delay);
}

int VelkarisApp::pendingStartupTimers() const {
    int pending = 0;
    for (const auto& timer : m_startupTimers) pending += (timer && timer->isActive()) ? 1 : 0;
    return pending;
}

void VelkarisApp::migrateExistingEntries() {
    auto prefs = m_container.read(sharedPreferencesProvider);
    auto lock = m_container.read(backgroundTaskLockProvider);
    auto hooks = m_container.read(entriesMaintenanceHooksProvider);
    // Holds only shared values: the clean-up goes on if the root view closes meanwhile.
    [](std::shared_ptr<PreferenceStore> prefs, std::shared_ptr<BackgroundTaskLock> lock,
       std::shared_ptr<EntriesMaintenanceHooks> hooks) -> QCoro::Task<> {
        const QString key = QString::fromLatin1(kCleanupDoneKey);
        if (prefs->boolOr(key, false)) co_return;
        try {
            co_await lock->run<void>(QString::fromLatin1(kCleanupJobName),
                                     [hooks]() { return hooks->runOneTimeCleanup(); });
            prefs->setBool(key, true);
        } catch (...) {
            // Left unset: the clean-up runs again at the next start.
        }
    }(prefs, lock, hooks);
}

void VelkarisApp::purgeExpiredTrash() {
    auto hooks = m_container.read(entriesMaintenanceHooksProvider);
    // Outside the task lock: the purge runs beside whatever job holds it.
    [](std::shared_ptr<EntriesMaintenanceHooks> hooks) -> QCoro::Task<> {
        try {
            co_await hooks->purgeExpiredTrash();
        } catch (...) {
            // Ignored; the next start tries again.
        }
    }(hooks);
}

void VelkarisApp::applicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) return;
    // The first activation is the start, not a return to the foreground.
    const bool returning = m_wasActive;
    m_wasActive = true;
    if (!returning) return;
    [](std::shared_ptr<ShareIntentService> service) -> QCoro::Task<> {
        co_await service->checkPendingShare();
    }(m_share);
    if (m_proofRunner) m_proofRunner->tick(false);
}

void VelkarisApp::openCaptureFromShare(const SharePayload& payload) {
    if (payload.isEmpty()) return;
    const FormattedShare formatted = ShareIntentFormatter::format(payload);
    QString content = formatted.content;
    if (content.isEmpty() && !payload.files.empty()) {
        QStringList names;
        for (const auto& file : payload.files) names << file.displayName;
        content = names.join(QStringLiteral(", "));
    }
    if (content.isEmpty() && payload.files.empty()) return;

    CaptureArgs args;
    args.content = content;
    args.metadata = formatted.metadata;
    args.source = formatted.source;
    args.title = formatted.title;
    args.tagsText = formatted.tagsText;
    args.sharedFiles = payload.files;
    args.skipLinkEnrichment = false;
    // With the next frame: an open editor saves its draft, then the editor
    // opens anew with the share.
    QTimer::singleShot(0, this, [router = m_router, args] {
        [](std::shared_ptr<AppRouter> router, CaptureArgs args) -> QCoro::Task<> {
            co_await CaptureDraftSession::flushIfNeeded();
            router->go(QStringLiteral("/capture"), args);
        }(router, args);
    });
}

} // namespace velkaris
