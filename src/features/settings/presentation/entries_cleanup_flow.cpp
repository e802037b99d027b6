#include "entries_cleanup_flow.h"

#include "features/settings/presentation/entries_cleanup_run_dialog.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/dialog_result.h"

#include <QPointer>

namespace velkaris {

QCoro::Task<> EntriesCleanupFlow::run(QWidget* context, ProviderContainer& container) {
    QPointer<QWidget> ctx(context);
    auto* question = new ConfirmActionDialog(tr("Clean up entries?"), QString(), tr("Cancel"), tr("Clean up entries"),
                                             false, context ? context->window() : nullptr);
    question->setAttribute(Qt::WA_DeleteOnClose);
    question->open();
    QCoro::Task<int> asking = awaitDialogResult(question);
    const int answer = co_await asking;
    if (answer != QDialog::Accepted || !ctx || !ctx->isVisible()) co_return;
    auto* runner = new EntriesCleanupRunDialog(container, ctx->window());
    runner->setAttribute(Qt::WA_DeleteOnClose);
    runner->open();
    runner->start();
    QCoro::Task<int> running = awaitDialogResult(runner);
    co_await running;
}

} // namespace velkaris
