// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "prove_entry_flow.h"

#include "core/debug/secret_redaction.h"
#include "features/proof/data/proof_service.h"
#include "shared/widgets/app_snack_bar.h"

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

QCoro::Task<ProveEntryFlowResult> ProveEntryFlow::run(QPointer<QWidget> context, EntryWithTags entry,
                                                      ProviderContainer& container, bool showSnackBar) {
    const bool canCreate = container.read(canCreateProofProvider)->state();
    std::shared_ptr<ProofService> service = container.read(proofServiceProvider);
    if (!canCreate || !service->isConfigured()) {
        if (showSnackBar && context)
            AppSnackBar::show(context, tr("Proof is not available in this build."));
        co_return ProveEntryFlowResult::notConfigured();
    }
    if (!context)
        co_return ProveEntryFlowResult::cancelledResult();
    // Proving needs a chain profile; the confirmation with the chain choice
    // and the progress timeline arrive together with it. Until then a
    // configured service (none exists in this build) is asked directly.
    ProveEntryFlowResult result;
    try {
        auto task = service->proveEntry(std::move(entry));
        result.record = co_await std::move(task);
    } catch (...) {
        result.error = errorText(std::current_exception());
    }
    if (context && showSnackBar) {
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
