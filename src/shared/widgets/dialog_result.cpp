/*
 * Suspends a coroutine until the dialog has finished or is destroyed, then returns the shared
 * result code, which starts as Rejected.
 */
#include "shared/widgets/dialog_result.h"

#include "core/tasks/completion_signal.h"

#include <QDialog>

#include <memory>

namespace velkaris {

QCoro::Task<int> awaitDialogResult(QDialog* dialog) {
    if (!dialog) co_return QDialog::Rejected;
    auto result = std::make_shared<int>(QDialog::Rejected);
    CompletionSignal finished;
    QObject::connect(dialog, &QDialog::finished, dialog, [result, finished](int code) {
        *result = code;
        // Comes after the store, because the waiting coroutine reads the code once completed.
        finished.complete();
    });
    QObject::connect(dialog, &QObject::destroyed, dialog, [finished] { finished.complete(); });
    co_await finished;
    co_return *result;
}

} // namespace velkaris
