// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "maintenance_actions.h"

#include "core/debug/velkaris_log.h"
#include "core/entry/entries_repository.h"
#include "core/tasks/background_task_lock.h"
#include "features/capture/data/image_attachment_maintenance_service.h"
#include "demo_import_dialog.h"
#include "features/settings/data/demo_csv_importer.h"
#include "features/sync/data/sync_auto_runner.h"
#include "features/sync/data/sync_preferences.h"
#include "features/sync/presentation/duplicate_review_action.h"
#include "image_maintenance_preview_screen.h"
#include "maintenance_run_screen.h"
#include "platform/file_dialogs.h"
#include "shared/utils/file_picker_paths.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/dialog_result.h"

#include <QFile>
#include <QPointer>
#include <QStringDecoder>

namespace velkaris {

namespace {

// Runs the maintenance and demo data actions as coroutines that lead from a question to the work
// and then to a message. The compaction and optimisation actions first read a preview, stop if
// there is nothing to do, ask, and then pass the job to the run screen. The demo actions ask for
// options, switch auto-sync off, read a CSV text and import it under the background task lock. As
// the calling page may be closed or hidden during any wait, these actions hold it in a QPointer
// and test it with shown() before using it again.
bool shown(const QPointer<QWidget>& context) { return context && context->isVisible(); }

} // namespace

// Completes when the run screen is closed. The context is used only for the parent window, before
// the first wait, so a plain pointer is enough; null gives a window without a parent.
QCoro::Task<> MaintenanceActions::openRunScreen(QWidget* context, ProviderContainer& container,
                                                MaintenanceJobKind kind) {
    auto* screen = new MaintenanceRunScreen(kind, container, context ? context->window() : nullptr);
    // The screen deletes itself once closed, so it must not be used after the wait below.
    screen->setAttribute(Qt::WA_DeleteOnClose);
    screen->open();
    screen->start();
    QCoro::Task<int> running = awaitDialogResult(screen);
    co_await running;
}

// Goes straight to the run screen, with no preview or question before it.
QCoro::Task<> MaintenanceActions::runAttachmentCleanup(QWidget* context, ProviderContainer& container) {
    QCoro::Task<> run = openRunScreen(context, container, MaintenanceJobKind::attachmentCleanup);
    co_await run;
}

// The arguments fill %1 to %4 in order. With 12, 5, 4 and 0 it reads "12 stale revision rows from
// 5 entries (up to 4 copies on one entry)", followed by 0 orphans.
QString MaintenanceActions::revisionCompactionQuestion(const RevisionCompactionPreview& p) {
    return tr("This will delete %1 stale revision rows from %2 entries (up to %3 copies on one entry). Orphan "
              "revisions without a parent: %4. Proven root entries and the latest revision copy are kept.")
        .arg(p.revisionRowsToDelete)
        .arg(p.rootsWithStaleCopies)
        .arg(p.mostRevisionsOnOneRoot)
        .arg(p.orphanRevisionRows);
}

QCoro::Task<> MaintenanceActions::runRevisionCompaction(QWidget* context, ProviderContainer& container) {
    QPointer<QWidget> ctx(context);
    RevisionCompactionPreview preview;
    try {
        QCoro::Task<RevisionCompactionPreview> reading = container.read(entriesRepositoryProvider)->previewRevisionCompaction();
        preview = co_await reading;
    } catch (const std::exception& e) {
        if (shown(ctx)) AppSnackBar::show(ctx, tr("Error: %1").arg(QString::fromUtf8(e.what())));
        co_return;
    }
    // If the user has left the page while the rows were counted, no question pops up over another
    // one.
    if (!shown(ctx)) co_return;
    // Either kind is reason enough to ask: 0 stale rows with 3 orphans still brings up the
    // question.
    if (preview.revisionRowsToDelete <= 0 && preview.orphanRevisionRows <= 0) {
        AppSnackBar::show(ctx, tr("No redundant revision copies found."));
        co_return;
    }
    auto* question = new ConfirmActionDialog(tr("Compact revision copies?"), revisionCompactionQuestion(preview),
                                             tr("Cancel"), tr("Compact now"), false, ctx->window());
    question->setFilledAction();
    question->setObjectName(QStringLiteral("revisionCompactionQuestion"));
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->open();
    QCoro::Task<int> asking = awaitDialogResult(question);
    const int answer = co_await asking;
    // The page is tested again after the answer, as it may have gone while the dialog was open.
    // Nothing has been deleted up to this point.
    if (answer != QDialog::Accepted || !shown(ctx)) co_return;
    QCoro::Task<> run = openRunScreen(ctx, container, MaintenanceJobKind::revisionCompaction);
    co_await run;
}

// Follows the same course as the revision compaction, but with a listing per entry as the preview
// and a full dialog in place of a plain question.
QCoro::Task<> MaintenanceActions::runImageAttachmentOptimization(QWidget* context, ProviderContainer& container) {
    QPointer<QWidget> ctx(context);
    ImageMaintenancePreviewTotals totals;
    try {
        QCoro::Task<ImageMaintenancePreviewTotals> listing =
            container.read(imageAttachmentMaintenanceProvider)->listEntryPreviews();
        totals = co_await listing;
    } catch (const std::exception& e) {
        if (shown(ctx)) AppSnackBar::show(ctx, tr("Error: %1").arg(QString::fromUtf8(e.what())));
        co_return;
    }
    if (!shown(ctx)) co_return;
    if (totals.entries.empty()) {
        AppSnackBar::show(ctx, tr("No image attachments found."));
        co_return;
    }
    // The totals are moved into the dialog, so the test for an empty listing has to stay above.
    auto* preview = new ImageMaintenancePreviewScreen(std::move(totals), container, ctx->window());
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->open();
    QCoro::Task<int> previewing = awaitDialogResult(preview);
    const int answer = co_await previewing;
    if (answer != QDialog::Accepted || !shown(ctx)) co_return;
    QCoro::Task<> run = openRunScreen(ctx, container, MaintenanceJobKind::imageOptimize);
    co_await run;
}

// The review brings its own dialogs and reports a number, which is of no use here and is dropped.
QCoro::Task<> MaintenanceActions::runDuplicateReview(QWidget* context, ProviderContainer& container) {
    QCoro::Task<int> reviewing = DuplicateReviewAction::runDuplicateReview(context, container);
    co_await reviewing;
}

// Stops a sync already under way before turning off the settings that would start the next one.
// The result goes into the import message as "auto-sync was on".
bool MaintenanceActions::disableAutoSyncForDemo(ProviderContainer& container) {
    container.read(syncAutoRunnerProvider)->cancelActiveAutoSync();
    return container.read(syncPreferencesProvider)->disableAllAutoSync();
}

// For true, 10 and 2 this gives "Demo import: 10 created, 2 skipped. Auto-sync was turned off.";
// for false the second sentence is missing.
QString MaintenanceActions::demoImportMessage(bool autoSyncWasOn, int created, int skipped) {
    QString message = tr("Demo import: %1 created, %2 skipped.").arg(created).arg(skipped);
    if (autoSyncWasOn) message += QLatin1Char(' ') + tr("Auto-sync was turned off.");
    return message;
}

namespace {

// Runs the dialog and reads its answer before it is deleted.
QCoro::Task<std::optional<DemoImportDialogResult>> demoImportChoice(QWidget* context, DemoImportDialogMode mode) {
    auto* dialog = new DemoImportDialog(mode, context ? context->window() : nullptr);
    auto answer = std::make_shared<std::optional<DemoImportDialogResult>>();
    // Connected before the dialog opens, so that no answer is missed. The shared pointer lets the
    // slot and this coroutine hold the same value, whichever ends first. If the dialog goes away
    // without finishing, the value stays empty and the callers stop as if cancelled.
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int) { *answer = dialog->result(); });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    QCoro::Task<int> asking = awaitDialogResult(dialog);
    co_await asking;
    co_return *answer;
}

// Name and text are taken by value, because a coroutine's reference parameters may dangle after
// its first wait.
QCoro::Task<DemoImportResult> importUnderLock(ProviderContainer& container, QString jobName, QString text,
                                              bool addDemoTag) {
    auto importer = container.read(demoCsvImporterProvider);
    // The job copies all it needs, so it does not depend on when the lock starts it.
    std::function<QCoro::Task<DemoImportResult>()> job = [importer, text, addDemoTag] {
        return importer->importCsvText(text, addDemoTag);
    };
    QCoro::Task<DemoImportResult> running =
        container.read(backgroundTaskLockProvider)->run<DemoImportResult>(std::move(jobName), std::move(job));
    co_return co_await running;
}

} // namespace

QCoro::Task<> MaintenanceActions::runLoadBundledDemoData(QWidget* context, ProviderContainer& container) {
    QPointer<QWidget> ctx(context);
    QCoro::Task<std::optional<DemoImportDialogResult>> asking =
        demoImportChoice(context, DemoImportDialogMode::bundledSample);
    const auto choice = co_await asking;
    // Nothing has changed yet, so leaving here keeps auto-sync as it was.
    if (!shown(ctx) || !choice || choice->action != DemoImportDialogAction::import) co_return;
    try {
        const bool autoSyncWasOn = disableAutoSyncForDemo(container);
        // A choice without a sample falls back to the entries10 one.
        QFile asset(DemoImportDialog::assetPath(choice->sample.value_or(BundledDemoSample::entries10)));
        // Thrown only to reach the handler below, which shows the file's error like any other
        // failure.
        if (!asset.open(QIODevice::ReadOnly)) throw std::runtime_error(asset.errorString().toStdString());
        const QString text = QString::fromUtf8(asset.readAll());
        QCoro::Task<DemoImportResult> importing =
            importUnderLock(container, QStringLiteral("demo-import-bundled"), text, choice->addDemoTag);
        const DemoImportResult result = co_await importing;
        if (shown(ctx)) AppSnackBar::show(ctx, demoImportMessage(autoSyncWasOn, result.created, result.skipped));
    } catch (const std::exception& e) {
        if (shown(ctx)) AppSnackBar::show(ctx, tr("Error: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Asks twice, first for the options and then for the file, and tests the page after each.
QCoro::Task<> MaintenanceActions::runLoadDemoDataFromFile(QWidget* context, ProviderContainer& container) {
    QPointer<QWidget> ctx(context);
    QCoro::Task<std::optional<DemoImportDialogResult>> asking =
        demoImportChoice(context, DemoImportDialogMode::csvFile);
    const auto choice = co_await asking;
    if (!shown(ctx) || !choice || choice->action != DemoImportDialogAction::import) co_return;
    QCoro::Task<std::optional<PickedFile>> picking = container.read(fileDialogsProvider)
                                                         ->openFile(ctx->window(), tr("Import demo CSV…"),
                                                                    {QStringLiteral("csv")});
    const std::optional<PickedFile> picked = co_await picking;
    if (!shown(ctx) || !picked) co_return;
    // Resolved before the try block, so an unusable path ends the action with auto-sync untouched.
    const std::optional<QString> path = platformFilePath(picked->path);
    if (!path || path->isEmpty()) {
        AppSnackBar::show(ctx, tr("Could not read the selected file path."));
        co_return;
    }
    try {
        // Off before the file is read, so that it stays off when reading fails.
        const bool autoSyncWasOn = disableAutoSyncForDemo(container);
        QFile file(*path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
        QStringDecoder decode(QStringDecoder::Utf8);
        const QString text = decode(file.readAll());
        // The decoder converts only when its result becomes a QString, so the error state counts
        // from here on and not earlier. A single byte 0xFF, which UTF-8 never contains, is enough
        // to refuse the file before anything is imported.
        if (decode.hasError()) throw std::runtime_error("The file is not valid UTF-8 text.");
        QCoro::Task<DemoImportResult> importing =
            importUnderLock(container, QStringLiteral("demo-import-file"), text, choice->addDemoTag);
        const DemoImportResult result = co_await importing;
        if (shown(ctx)) AppSnackBar::show(ctx, demoImportMessage(autoSyncWasOn, result.created, result.skipped));
    } catch (const std::exception& e) {
        if (shown(ctx)) AppSnackBar::show(ctx, tr("Error: %1").arg(QString::fromUtf8(e.what())));
    }
}

} // namespace velkaris
