// Included by its plain name so that the translation scanner sees the class.
#include "duplicate_review_action.h"

#include "core/entry/entries_repository.h"
#include "core/tasks/background_task_lock.h"
#include "features/sync/presentation/duplicate_review_dialog.h"
#include "shared/widgets/app_snack_bar.h"

#include <QPointer>
#include <QWidget>

namespace velkaris {

// The QPointer follows the calling widget through the waits, and shown() is asked again after them
// because the widget may have been deleted or hidden meanwhile. A null context counts as not
// shown: the search still runs, but the answer is 0. The container is read again after the search,
// so it must outlive that wait.
QCoro::Task<int> DuplicateReviewAction::runDuplicateReview(QWidget* context, ProviderContainer& container) {
    QPointer<QWidget> ctx(context);
    const auto shown = [&ctx] { return ctx && ctx->isVisible(); };
    try {
        auto entries = container.read(entriesRepositoryProvider);
        QCoro::Task<std::vector<DuplicateCandidateGroup>> finding = entries->findDuplicateCandidateGroups();
        const auto groups = co_await finding;
        if (!shown())
            co_return 0;
        if (groups.empty()) {
            AppSnackBar::show(ctx, tr("No duplicate entry groups found."));
            co_return 0;
        }
        // Each merge is its own background job.
        auto lock = container.read(backgroundTaskLockProvider);
        // Holds the repository and the lock by value, so the callback does not depend on locals of
        // this coroutine.
        DuplicateReviewDialog::MergeCallback merge = [entries, lock](std::int64_t survivorId,
                                                                     QList<std::int64_t> otherIds) {
            // The repository is given the survivor among the ids: survivor 7 with others 3 and 5
            // becomes ids 3, 5, 7.
            QList<std::int64_t> ids = otherIds;
            ids.append(survivorId);
            std::function<QCoro::Task<int>()> job = [entries, ids, survivorId] {
                return entries->mergeDuplicateGroup(ids, survivorId);
            };
            return lock->run<int>(QStringLiteral("duplicate-merge"), std::move(job));
        };
        QCoro::Task<std::optional<int>> reviewing = DuplicateReviewDialog::review(ctx, groups, std::move(merge));
        const std::optional<int> merged = co_await reviewing;
        // No value means the dialog was left, 0 that no entry was merged; neither brings a notice.
        if (!shown() || !merged || *merged <= 0)
            co_return 0;
        AppSnackBar::show(ctx, tr("%1 duplicate entries merged.").arg(*merged));
        co_return *merged;
    } catch (const std::exception& e) {
        if (shown())
            AppSnackBar::show(ctx, tr("Error: %1").arg(QString::fromUtf8(e.what())));
    }
    co_return 0;
}

} // namespace velkaris
