#include "app/velkaris_app.h"

#include "app/back_navigation_filter.h"
#include "app/placeholder_screen.h"
#include "core/debug/velkaris_log.h"
#include "core/entry/entries_maintenance_hooks.h"
#include "core/l10n/app_translations.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/app_router.h"
#include "core/router/placeholder_page.h"
#include "core/settings/preference_store.h"
#include "core/share/share_intent_formatter.h"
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
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPainter>
#include <QVBoxLayout>

namespace velkaris {

namespace {

// The coroutines below hold only shared values, so they finish even when the
// root view goes away meanwhile. Arguments of an awaited call are named first:
// temporaries inside a co_await expression are not safe with every compiler.

QCoro::Task<> runEntriesCleanup(std::shared_ptr<PreferenceStore> prefs, std::shared_ptr<BackgroundTaskLock> lock,
                                std::shared_ptr<EntriesMaintenanceHooks> hooks) {
    const QString key = QString::fromLatin1(VelkarisApp::kCleanupDoneKey);
    if (prefs->boolOr(key, false)) co_return;
    try {
        const QString job = QString::fromLatin1(VelkarisApp::kCleanupJobName);
        std::function<QCoro::Task<>()> action = [hooks]() { return hooks->runOneTimeCleanup(); };
        co_await lock->run<void>(job, action);
        prefs->setBool(key, true);
    } catch (...) {
        // Left unset: the clean-up runs again at the next start.
    }
}

QCoro::Task<> runTrashPurge(std::shared_ptr<EntriesMaintenanceHooks> hooks) {
    try {
        co_await hooks->purgeExpiredTrash();
    } catch (...) {
        // Ignored; the next start tries again.
    }
}

QCoro::Task<> checkShares(std::shared_ptr<ShareIntentService> service) { co_await service->checkPendingShare(); }

QCoro::Task<> openCapture(std::shared_ptr<AppRouter> router, CaptureArgs args) {
    co_await CaptureDraftSession::flushIfNeeded();
    router->go(QStringLiteral("/capture"), std::any(args));
}

} // namespace

VelkarisApp::VelkarisApp(ProviderContainer& container, StartupSchedule schedule, QWidget* parent)
    : QWidget(parent), m_container(container), m_schedule(schedule), m_router(container.read(appRouterProvider)),
      m_view(new RouterView(this)), m_share(container.read(shareIntentServiceProvider)) {
    setObjectName(QStringLiteral("velkarisRoot"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // Every page sits on the surface colour, under the sync overlay and the
    // backup reminder.
    m_router->setPageWrapper([container = &m_container](QWidget* page) -> QWidget* {
        if (!page) page = new QWidget;
        if (qobject_cast<PlaceholderPage*>(page) || page->findChild<PlaceholderPage*>())
            page = new PlaceholderScreen(page, *container);
        auto* box = new CloudSyncOverlayHost(new BackupReminderHost(page, container));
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
    new BackNavigationFilter(this, m_router);
    AppSnackBar::navigatorKey.attach(this);
    QCoreApplication::instance()->installEventFilter(this);

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationStateChanged(state); });
    // Share intake starts now; nothing waits for it.
    QPointer<VelkarisApp> self(this);
    ShareIntentService::Callback intake = [self](const SharePayload& payload) {
        if (self) self->openCaptureFromShare(payload);
    };
    m_share->initialize(std::move(intake));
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
}

bool VelkarisApp::eventFilter(QObject* watched, QEvent* event) {
    // The first paint of anything in this window is the first frame; the
    // page usually covers the root view, which then is never painted itself.
    if (!m_firstFrameDrawn && event->type() == QEvent::Paint && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->window() == window()) {
        m_firstFrameDrawn = true;
        QCoreApplication::instance()->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
    }
    return QWidget::eventFilter(watched, event);
}

void VelkarisApp::applyTheme() {
    const auto mode = m_container.read(themeModeProvider)->state();
    const bool dark = isDarkAppAppearance(mode, m_container.read(platformBrightnessProvider)->isDark());
    const bool changed = dark != m_dark;
    // What the window showed a moment ago, laid over the new look and faded out.
    QPixmap before;
    if (changed && isVisible() && m_firstFrameDrawn)
        before = grab();
    m_dark = dark;
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        (m_dark ? AppTheme::dark() : AppTheme::light()).applyTo(*app);
    }
    update();
    if (!before.isNull())
        fadeOutSnapshot(before);
}

void VelkarisApp::fadeOutSnapshot(const QPixmap& before) {
    // A switch during a running fade starts again from what is shown now.
    delete findChild<QLabel*>(QStringLiteral("themeFade"), Qt::FindDirectChildrenOnly);
    auto* snapshot = new QLabel(this);
    snapshot->setObjectName(QStringLiteral("themeFade"));
    snapshot->setAttribute(Qt::WA_TransparentForMouseEvents);
    snapshot->setPixmap(before);
    snapshot->setGeometry(rect());
    auto* opacity = new QGraphicsOpacityEffect(snapshot);
    snapshot->setGraphicsEffect(opacity);
    snapshot->show();
    snapshot->raise();
    auto* fade = new QPropertyAnimation(opacity, "opacity", snapshot);
    fade->setDuration(int(kThemeFadeDuration.count()));
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    connect(fade, &QPropertyAnimation::finished, snapshot, &QObject::deleteLater);
    fade->start();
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
    runEntriesCleanup(m_container.read(sharedPreferencesProvider), m_container.read(backgroundTaskLockProvider),
                      m_container.read(entriesMaintenanceHooksProvider));
}

void VelkarisApp::purgeExpiredTrash() {
    // Outside the task lock: the purge runs beside whatever job holds it.
    runTrashPurge(m_container.read(entriesMaintenanceHooksProvider));
}

void VelkarisApp::applicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) return;
    // The first activation is the start, not a return to the foreground.
    const bool returning = m_wasActive;
    m_wasActive = true;
    if (!returning) return;
    checkShares(m_share);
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
    args.tagsText = formatted.tags;
    args.sharedFiles = payload.files;
    args.skipLinkEnrichment = false;
    // With the next frame: an open editor saves its draft, then the editor
    // opens anew with the share.
    QTimer::singleShot(0, this, [router = m_router, args] { openCapture(router, args); });
}

} // namespace velkaris
