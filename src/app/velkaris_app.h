#pragma once

// The root view: it shows the router's pages in the current theme and
// language, and owns the work of the whole run — share intake, the automatic
// runners' timers and first ticks, the deferred start-up maintenance and the
// reaction to returning to the foreground. Everything it starts on timers
// dies with it.

#include "core/di/provider_container.h"
#include "core/share/share_intent_service.h"

#include <QColor>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace velkaris {

class AppRouter;
class RouterView;
class SyncAutoRunner;
class BackupAutoRunner;
class EmailAutoRunner;
class ProofReconciliationAutoRunner;

// Delays after the first frame. The four ticks are spread out so that the
// runners do not all start work in the same second.
struct StartupSchedule {
    std::chrono::milliseconds syncTick{5000};
    std::chrono::milliseconds backupTick{10000};
    std::chrono::milliseconds emailTick{15000};
    std::chrono::milliseconds proofTick{20000};
    std::chrono::milliseconds entriesCleanup{2000};
    std::chrono::milliseconds trashPurge{15000};
};

class VelkarisApp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kCleanupDoneKey = "entries_cleanup_metadata_v1";
    static constexpr const char* kCleanupJobName = "entries-migration";

    explicit VelkarisApp(ProviderContainer& container, StartupSchedule schedule = {}, QWidget* parent = nullptr);
    ~VelkarisApp() override;

    // A change of theme fades the old look out over this time.
    static constexpr std::chrono::milliseconds kThemeFadeDuration{200};

    AppRouter& router() const { return *m_router; }
    bool firstFrameDrawn() const { return m_firstFrameDrawn; }
    int pendingStartupTimers() const;
    QColor surfaceColor() const;

    // The application came to the foreground again (or left it).
    void applicationStateChanged(Qt::ApplicationState state);
    // The share-intake callback.
    void openCaptureFromShare(const SharePayload& payload);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void afterFirstFrame();
    void warmHomeData();
    void startAutoRunners();
    void scheduleDeferredStartupMaintenance();
    void scheduleAfterStartup(std::chrono::milliseconds delay, std::function<void()> action);
    void migrateExistingEntries();
    void purgeExpiredTrash();
    void applyTheme();
    void fadeOutSnapshot(const QPixmap& before);
    void applyLanguage();

    ProviderContainer& m_container;
    StartupSchedule m_schedule;
    std::shared_ptr<AppRouter> m_router;
    RouterView* m_view;
    std::shared_ptr<ShareIntentService> m_share;
    std::shared_ptr<SyncAutoRunner> m_syncRunner;
    std::shared_ptr<BackupAutoRunner> m_backupRunner;
    std::shared_ptr<EmailAutoRunner> m_emailRunner;
    std::shared_ptr<ProofReconciliationAutoRunner> m_proofRunner;
    std::vector<QPointer<QTimer>> m_startupTimers;
    bool m_firstFrameDrawn = false;
    bool m_wasActive = false;
    bool m_dark = false;
};

} // namespace velkaris
