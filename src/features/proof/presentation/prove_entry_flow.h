#pragma once

// Whether an entry screen offers to prove an entry, what it says when it
// does not, and the interactive road from the request to a stored proof.

#include "core/di/provider_container.h"
#include "core/entry/entry_with_tags.h"
#include "core/entry/proof_record.h"
#include "features/proof/domain/prove_entry_flow_result.h"
#include "shared/widgets/process_timeline_controller.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace velkaris {

class ProofService;

class ProveEntryFlow {
    Q_DECLARE_TR_FUNCTIONS(ProveEntryFlow)
public:
    // True when the entry is not locked, a proof can be created, the service
    // is configured and the entry has no proof or a stale or failed one.
    static bool canShowProveAction(const ProofService& service, std::optional<ProofStatus> status,
                                   bool canCreateProof, bool privateLocked);
    // None when the prove action is offered; otherwise why it is not.
    static std::optional<QString> proofUnavailableUserMessage(const ProofService& service,
                                                              std::optional<ProofStatus> status,
                                                              bool canCreateProof, bool privateLocked);
    // The six steps of a registration in the interface language, all
    // pending; step i stands for the ProveStep of index i.
    static QList<ProcessStepData> buildProofTimelineSteps();
    // The one road to a proof: while proving is not possible it says so and
    // gives the not-configured result; otherwise it asks for confirmation and
    // the chain, runs the registration under the progress dialog and, unless
    // told not to, reports the outcome in a notice. When the user closes the
    // progress dialog early, the flow still waits for the registration's end.
    static QCoro::Task<ProveEntryFlowResult> run(QPointer<QWidget> context, EntryWithTags entry,
                                                 ProviderContainer& container, bool showSnackBar = true);
};

inline bool canShowProveAction(const ProofService& service, std::optional<ProofStatus> status,
                               bool canCreateProof, bool privateLocked) {
    return ProveEntryFlow::canShowProveAction(service, status, canCreateProof, privateLocked);
}
inline std::optional<QString> proofUnavailableUserMessage(const ProofService& service,
                                                          std::optional<ProofStatus> status,
                                                          bool canCreateProof, bool privateLocked) {
    return ProveEntryFlow::proofUnavailableUserMessage(service, status, canCreateProof, privateLocked);
}
inline QList<ProcessStepData> buildProofTimelineSteps() { return ProveEntryFlow::buildProofTimelineSteps(); }
inline QCoro::Task<ProveEntryFlowResult> runProveEntryFlow(QPointer<QWidget> context, EntryWithTags entry,
                                                           ProviderContainer& container,
                                                           bool showSnackBar = true) {
    return ProveEntryFlow::run(context, std::move(entry), container, showSnackBar);
}

} // namespace velkaris
