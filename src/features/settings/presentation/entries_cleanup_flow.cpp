/*
 * Puts a confirmation in front of the entries clean-up, as a single coroutine that waits first for
 * the answer and then for the run screen.
 */
#include "entries_cleanup_flow.h"

#include "features/settings/presentation/maintenance_actions.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/dialog_result.h"

#include <QPointer>

namespace velkaris {

QCoro::Task<> EntriesCleanupFlow::run(QWidget* context, ProviderContainer& container) {
    QPointer<QWidget> ctx(context);
    auto* question = new ConfirmActionDialog(
        tr("Clean up entries?"),
        tr("All entries will be checked. Metadata blocks embedded in the content are moved into the separate metadata "
           "field, and tags are normalized to uppercase with duplicates removed."),
        tr("Cancel"), tr("Clean up entries"), false, context ? context->window() : nullptr);
    question->setFilledAction();
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->open();
    QCoro::Task<int> asking = awaitDialogResult(question);
    const int answer = co_await asking;
    // The page can be destroyed or hidden while the question is open, so a yes starts the job only
    // if `ctx` still points to a visible widget. `question` deletes itself on closing and is not
    // used from here on.
    if (answer != QDialog::Accepted || !ctx || !ctx->isVisible()) co_return;
    QCoro::Task<> running = MaintenanceActions::openRunScreen(ctx, container, MaintenanceJobKind::entriesCleanup);
    co_await running;
}

} // namespace velkaris
