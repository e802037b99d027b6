// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "prove_entry_flow.h"

#include "core/debug/secret_redaction.h"
#include "features/proof/data/proof_service.h"
#include "core/refresh/home_refresh.h"
#include "core/tasks/completion_signal.h"
#include "proof_progress_dialog.h"
#include "prove_confirm_dialog.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/dialog_result.h"

#include <QDialog>

namespace velkaris {

bool ProveEntryFlow::canShowProveAction(const ProofService& service, std::optional<ProofStatus> status,
                                        bool canCreateProof, bool privateLocked) {
    if (privateLocked || !canCreateProof)
        return false;
    // A pending or confirmed proof is never proven again from here.
    return service.isConfigured() &&
           (!status || *status == ProofStatus::stale || *status == ProofStatus::failed);
}

std::optional<QString> ProveEntryFlow::proofUnavailableUserMessage(const ProofService& service,
                                                                   std::optional<ProofStatus> status,
                                                                   bool canCreateProof, bool privateLocked) {
    if (canShowProveAction(service, status, canCreateProof, privateLocked))
        return std::nullopt;
    if (privateLocked)
        return tr("Unlock this private entry to create a proof.");
    if (status == ProofStatus::confirmed)
        return tr("Blockchain proof is active for this entry");
    if (status == ProofStatus::pending)
        return tr("Proof submitted — awaiting confirmation");
    if (!service.isConfigured())
        return tr(
            "Proof is not available in this build (blockchain settings are missing). Install a build with "
            "proof configuration or contact support.");
    return tr("This proof action is currently unavailable.");
}

QList<ProcessStepData> ProveEntryFlow::buildProofTimelineSteps() {
    return {
        ProcessStepData(tr("Prepare identity"), tr("Load your local signing key")),
        ProcessStepData(tr("Secure content"), tr("Compute the entry's fingerprint")),
        ProcessStepData(tr("Prepare transaction"), tr("Build and estimate the on-chain request")),
        ProcessStepData(tr("Send to blockchain"), tr("Submit the signed transaction")),
        ProcessStepData(tr("Await confirmation"), tr("Wait for network confirmation and verify with Lumivex")),
        ProcessStepData(tr("Save proof"), tr("Store the confirmed proof locally")),
    };
}

namespace prove_entry_flow_detail {

// What the registration left behind, shared by the flow and the dialog's run.
struct Slots {
    std::optional<ProofRecord> record;
    std::optional<QString> error;
    std::optional<ProveStep> lastStep;
    bool started = false;
    CompletionSignal finished;
};

bool mounted(const QPointer<QWidget>& context) { return context && context->isVisible(); }

} // namespace prove_entry_flow_detail

QCoro::Task<ProveEntryFlowResult> ProveEntryFlow::run(QPointer<QWidget> context, EntryWithTags entry,
                                                      ProviderContainer& container, bool showSnackBar) {
    using namespace prove_entry_flow_detail;
    const bool canCreate = container.read(canCreateProofProvider)->state();
    if (!canCreate || !container.read(proofServiceProvider)->isConfigured()) {
        if (showSnackBar && context) AppSnackBar::show(context, tr("Proof is not available in this build."));
        co_return ProveEntryFlowResult::notConfigured();
    }
    if (!mounted(context)) co_return ProveEntryFlowResult::cancelledResult();

    // Each choice is stored at once, whether or not the user then confirms.
    ProviderContainer* access = &container;
    auto* confirm = new ProveConfirmDialog(*container.read(selectedProofChainIdProvider),
                                           [access](ProofChainId chain) { setSelectedProofChain(*access, chain); },
                                           context->window());
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    confirm->open();
    auto answering = awaitDialogResult(confirm);
    const int answer = co_await std::move(answering);
    if (answer != QDialog::Accepted || !mounted(context)) co_return ProveEntryFlowResult::cancelledResult();

    // The service of the chain chosen just now.
    container.invalidate(proofServiceProvider);
    std::shared_ptr<ProofService> service = container.read(proofServiceProvider);

    auto controller = std::make_shared<ProcessTimelineController>(buildProofTimelineSteps());
    controller->start(0);
    auto state = std::make_shared<Slots>();
    auto runRegistration = [service, entry, controller, state]() -> QCoro::Task<> {
        state->started = true;
        try {
            auto proving = service->proveEntry(entry, [controller, state](ProveStep step) {
                state->lastStep = step;
                controller->start(static_cast<int>(step));
            });
            state->record = co_await std::move(proving);
            controller->completeAll();
        } catch (...) {
            const QString text = errorText(std::current_exception());
            state->error = text;
            // Nothing reported yet: the failure belongs to preparing the
            // transaction, the first step that talks to the chain.
            const int step = state->lastStep ? static_cast<int>(*state->lastStep) : 2;
            controller->failAt(step, text);
        }
        state->finished.complete();
    };
    auto* progress = new ProofProgressDialog(controller, runRegistration, context->window());
    progress->setAttribute(Qt::WA_DeleteOnClose);
    progress->open();
    auto closing = awaitDialogResult(progress);
    co_await std::move(closing);
    // Gone before its first frame (its window closed): nothing was started.
    if (!state->started) co_return ProveEntryFlowResult::cancelledResult();
    // Closed early by the user: the registration goes on; its outcome is
    // still the flow's.
    if (!state->finished.isCompleted()) co_await state->finished;
    // The registration wrote a proof row: lists and open proof panels show
    // its status.
    invalidateHomeViewsForRef(container, true);

    ProveEntryFlowResult result;
    result.record = state->record;
    result.error = state->error;
    if (mounted(context) && showSnackBar) {
        if (result.error) {
            AppSnackBar::show(context, tr("Error: ") + *result.error);
        } else if (result.record && result.record->status == ProofStatus::pending) {
            AppSnackBar::show(context, tr("Proof submitted — confirmation in progress."));
        } else {
            AppSnackBar::show(context, tr("Proof created successfully."));
        }
    }
    co_return result;
}

} // namespace velkaris
