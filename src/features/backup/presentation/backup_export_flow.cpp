#include "backup_export_flow.h"

#include "features/backup/domain/backup_export_exception.h"
#include "features/backup/presentation/backup_export_progress_dialog.h"
#include "features/backup/presentation/backup_texts.h"
#include "shared/widgets/dialog_result.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace velkaris {

namespace backup_export_flow_detail {

struct ExportRun {
    std::optional<QString> path;
    std::exception_ptr failure;
    BackupExportStep step = BackupExportStep::collecting;
};

// Runs on after the dialog is gone, if the user closed it; it then only
// updates the timeline no one sees and the run nobody reads.
QCoro::Task<> runExport(std::shared_ptr<ExportRun> run, std::shared_ptr<ProcessTimelineController> controller,
                        std::shared_ptr<BackupService> service, QString suggestedName,
                        bool includeTrashedEntries, std::optional<QString> initialDirectory, QString password,
                        QPointer<BackupTimelineDialog> dialog) {
    const auto onProgress = [run, controller](const BackupProgress& progress) {
        run->step = backupExportStepFor(progress.phase);
        applyBackupProgressToTimeline(progress, *controller);
    };
    try {
        auto exporting = service->exportToFile(suggestedName, includeTrashedEntries, initialDirectory,
                                               onProgress, password, dialog.data());
        const std::optional<QString> path = co_await std::move(exporting);
        if (!path) {
            if (dialog)
                dialog->closeNow();
            co_return;
        }
        run->path = path;
        controller->completeAll();
    } catch (const BackupExportException& e) {
        run->failure = std::current_exception();
        controller->failAt(int(run->step), e.code());
    } catch (...) {
        run->failure = std::current_exception();
        controller->failAt(int(run->step), BackupTexts::failureText(run->failure));
    }
    if (dialog)
        dialog->workFinished();
}

} // namespace backup_export_flow_detail

QList<ProcessStepData> buildBackupExportTimelineSteps() {
    return {
        ProcessStepData(
            QCoreApplication::translate("BackupExportFlow", "Collect data"),
            QCoreApplication::translate("BackupExportFlow", "Read entries, tags, attachments, and proofs")),
        ProcessStepData(QCoreApplication::translate("BackupExportFlow", "Encrypt backup"),
                        QCoreApplication::translate("BackupExportFlow",
                                                    "Compress and protect the file with your password")),
        ProcessStepData(
            QCoreApplication::translate("BackupExportFlow", "Save file"),
            QCoreApplication::translate("BackupExportFlow", "Choose a location and write the .tarvo file")),
    };
}

BackupExportStep backupExportStepFor(BackupPhase phase) {
    switch (phase) {
    case BackupPhase::collecting:
        return BackupExportStep::collecting;
    case BackupPhase::encrypting:
        return BackupExportStep::encrypting;
    default:
        return BackupExportStep::writing;
    }
}

void applyBackupProgressToTimeline(const BackupProgress& progress, ProcessTimelineController& controller) {
    controller.start(int(backupExportStepFor(progress.phase)));
}

QCoro::Task<BackupExportFlowResult> runBackupExportToFileFlow(QWidget* context, QString suggestedName,
                                                              bool includeTrashedEntries,
                                                              std::optional<QString> initialDirectory,
                                                              QString password,
                                                              std::shared_ptr<BackupService> service) {
    using namespace backup_export_flow_detail;
    QPointer<QWidget> screen(context);
    auto controller = std::make_shared<ProcessTimelineController>(buildBackupExportTimelineSteps());
    controller->start(0);
    auto run = std::make_shared<ExportRun>();
    auto* dialog = new BackupExportProgressDialog(controller, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BackupTimelineDialog> guard(dialog);
    dialog->setStartWork([=] {
        auto started = runExport(run, controller, service, suggestedName, includeTrashedEntries,
                                 initialDirectory, password, guard);
        Q_UNUSED(started);
    });
    dialog->open();
    auto closing = awaitDialogResult(dialog);
    co_await std::move(closing);

    BackupExportFlowResult result;
    if (screen && !run->path && !run->failure) {
        result.cancelled = true;
        co_return result;
    }
    result.path = run->path;
    result.failure = run->failure;
    co_return result;
}

} // namespace velkaris
