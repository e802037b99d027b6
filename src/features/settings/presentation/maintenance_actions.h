#pragma once

// The actions behind the tiles of the maintenance screen. Each asks first or
// shows a preview where its job needs one, then runs the job in the
// maintenance run screen or directly under the background task lock. After
// every wait an action ends quietly when its calling screen has gone.

#include "core/di/provider_container.h"
#include "core/entry/revision_compaction_result.h"
#include "features/settings/domain/maintenance_job_kind.h"

#include <QCoreApplication>
#include <QCoroTask>

class QWidget;

namespace velkaris {

class MaintenanceActions {
    Q_DECLARE_TR_FUNCTIONS(velkaris::MaintenanceActions)
public:
    static QCoro::Task<> runAttachmentCleanup(QWidget* context, ProviderContainer& container);
    static QCoro::Task<> runRevisionCompaction(QWidget* context, ProviderContainer& container);
    static QCoro::Task<> runImageAttachmentOptimization(QWidget* context, ProviderContainer& container);
    static QCoro::Task<> runDuplicateReview(QWidget* context, ProviderContainer& container);
    static QCoro::Task<> runLoadBundledDemoData(QWidget* context, ProviderContainer& container);
    static QCoro::Task<> runLoadDemoDataFromFile(QWidget* context, ProviderContainer& container);

    // Opens the run screen for `kind` over the window of `context` and
    // completes when it is closed.
    static QCoro::Task<> openRunScreen(QWidget* context, ProviderContainer& container, MaintenanceJobKind kind);

    // Stops a running automatic cloud sync and switches both automatic sync
    // intervals off; true when one of them was on.
    static bool disableAutoSyncForDemo(ProviderContainer& container);
    static QString demoImportMessage(bool autoSyncWasOn, int created, int skipped);
    static QString revisionCompactionQuestion(const RevisionCompactionPreview& preview);
};

} // namespace velkaris
