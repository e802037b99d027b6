#include "backup_import_flow.h"

#include "core/backup/tarvo_format_exception.h"
#include "features/backup/domain/backup_import_exception.h"
#include "features/backup/presentation/backup_import_preview_dialog.h"
#include "features/backup/presentation/backup_import_progress_dialog.h"
#include "features/backup/presentation/backup_reading_dialog.h"
#include "features/backup/presentation/backup_texts.h"
#include "core/refresh/home_refresh.h"
#include "shared/widgets/dialog_result.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace velkaris {

namespace backup_import_flow_detail {

struct ReadRun {
    std::optional<BackupImportPreview> preview;
    std::exception_ptr failure;
};

struct MergeRun {
    std::optional<BackupImportResult> result;
    std::exception_ptr failure;
    BackupImportStep step = BackupImportStep::merging;
};

QCoro::Task<> readBackup(std::shared_ptr<ReadRun> run, std::shared_ptr<BackupService> service,
                         std::optional<QString> knownPath, QString password,
                         QPointer<BackupReadingDialog> dialog) {
    try {
        if (knownPath) {
            auto loading = service->loadImportPreviewFromPath(password, *knownPath);
            run->preview = co_await std::move(loading);
        } else {
            auto picking = service->pickImportPreview(password, dialog.data());
            run->preview = co_await std::move(picking);
        }
    } catch (...) {
        run->failure = std::current_exception();
    }
    if (dialog)
        dialog->closeNow();
}

QString stepFailureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const TarvoFormatException&) {
        return QStringLiteral("wrong_password");
    } catch (const BackupImportException& e) {
        return e.code();
    } catch (...) {
        return BackupTexts::failureText(failure);
    }
}

// Goes on to its end when the dialog was closed early; its counts then go
// unreported.
QCoro::Task<> mergeBackup(std::shared_ptr<MergeRun> run,
                          std::shared_ptr<ProcessTimelineController> controller,
                          std::shared_ptr<BackupService> service, BackupImportPreview preview,
                          ProviderContainer* container, QPointer<BackupTimelineDialog> dialog) {
    const auto onProgress = [run, controller](const BackupImportProgress& progress) {
        run->step = BackupImportStep(int(progress.phase));
        applyBackupImportProgressToTimeline(progress, *controller);
    };
    try {
        auto importing = service->importPreview(std::move(preview), onProgress);
        run->result = co_await std::move(importing);
        BackupImportProgress refreshing;
        refreshing.phase = BackupImportPhase::refreshing;
        applyBackupImportProgressToTimeline(refreshing, *controller);
        auto refresh = refreshHomeViews(*container);
        co_await std::move(refresh);
        controller->completeAll();
    } catch (...) {
        run->failure = std::current_exception();
        controller->failAt(int(run->step), stepFailureText(run->failure));
    }
    if (dialog)
        dialog->workFinished();
}

QCoro::Task<BackupImportFlowResult> runMergeFlow(QWidget* context, BackupImportPreview preview,
                                                 ProviderContainer& container,
                                                 std::shared_ptr<BackupService> service) {
    QPointer<QWidget> screen(context);
    auto controller = std::make_shared<ProcessTimelineController>(buildBackupImportTimelineSteps());
    // Reading and decrypting happened before the preview.
    controller->start(int(BackupImportStep::merging));
    auto run = std::make_shared<MergeRun>();
    const std::optional<QString> path = preview.path;
    auto* dialog = new BackupImportProgressDialog(controller, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BackupTimelineDialog> guard(dialog);
    ProviderContainer* providers = &container;
    dialog->setStartWork(
        [run, controller, service, preview = std::move(preview), providers, guard]() mutable {
            auto started = mergeBackup(run, controller, service, std::move(preview), providers, guard);
            Q_UNUSED(started);
        });
    dialog->open();
    auto closing = awaitDialogResult(dialog);
    co_await std::move(closing);

    BackupImportFlowResult result;
    result.path = path;
    if (screen && !run->result && !run->failure) {
        result.cancelled = true;
        co_return result;
    }
    result.result = run->result;
    result.failure = run->failure;
    co_return result;
}

} // namespace backup_import_flow_detail

QList<ProcessStepData> buildBackupImportTimelineSteps() {
    return {
        ProcessStepData(
            QCoreApplication::translate("BackupImportFlow", "Read file"),
            QCoreApplication::translate("BackupImportFlow", "Load the encrypted .tarvo file from storage")),
        ProcessStepData(QCoreApplication::translate("BackupImportFlow", "Decrypt backup"),
                        QCoreApplication::translate("BackupImportFlow",
                                                    "Verify your password and open the backup contents")),
        ProcessStepData(
            QCoreApplication::translate("BackupImportFlow", "Import entries"),
            QCoreApplication::translate("BackupImportFlow",
                                        "Write notes, tags, attachments, and proofs into the database")),
        ProcessStepData(QCoreApplication::translate("BackupImportFlow", "Refresh views"),
                        QCoreApplication::translate("BackupImportFlow",
                                                    "Reload the home screen and lists after restore")),
    };
}

void applyBackupImportProgressToTimeline(const BackupImportProgress& progress,
                                         ProcessTimelineController& controller) {
    controller.start(int(progress.phase));
    if (progress.phase != BackupImportPhase::merging || !progress.mergePhase || progress.total <= 0)
        return;
    QString line;
    switch (*progress.mergePhase) {
    case MergeBundlePhase::entries:
        line = QCoreApplication::translate("BackupImportFlow", "Importing entry %1 of %2…");
        break;
    case MergeBundlePhase::attachments:
        line = QCoreApplication::translate("BackupImportFlow", "Importing attachment %1 of %2…");
        break;
    case MergeBundlePhase::proofs:
        line = QCoreApplication::translate("BackupImportFlow", "Importing proof %1 of %2…");
        break;
    }
    controller.updateActiveSubtitle(line.arg(progress.done).arg(progress.total));
}

QCoro::Task<bool> showBackupImportPreviewDialog(QWidget* context, BackupImportPreview preview) {
    auto* dialog = new BackupImportPreviewDialog(preview, context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    auto answering = awaitDialogResult(dialog);
    const int code = co_await std::move(answering);
    co_return code == QDialog::Accepted;
}

QCoro::Task<BackupImportFlowResult> runBackupImportFlow(QWidget* context, std::optional<QString> knownPath,
                                                        QString password, ProviderContainer& container,
                                                        std::shared_ptr<BackupService> service) {
    using namespace backup_import_flow_detail;
    QPointer<QWidget> screen(context);
    auto run = std::make_shared<ReadRun>();
    auto* reading = new BackupReadingDialog(context ? context->window() : nullptr);
    reading->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<BackupReadingDialog> guard(reading);
    reading->setStartWork([run, service, knownPath, password, guard] {
        auto started = readBackup(run, service, knownPath, password, guard);
        Q_UNUSED(started);
    });
    reading->open();
    auto closing = awaitDialogResult(reading);
    co_await std::move(closing);

    BackupImportFlowResult result;
    if (!screen || run->failure) {
        result.failure = run->failure;
        result.path = knownPath;
        co_return result;
    }
    if (!run->preview) {
        result.cancelled = true;
        co_return result;
    }
    auto asking = showBackupImportPreviewDialog(context, *run->preview);
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !screen) {
        result.cancelled = true;
        result.path = run->preview->path;
        co_return result;
    }
    auto merging = runMergeFlow(context, std::move(*run->preview), container, service);
    BackupImportFlowResult merged = co_await std::move(merging);
    co_return merged;
}

} // namespace velkaris
