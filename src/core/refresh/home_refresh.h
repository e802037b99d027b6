#pragma once

// Making every home view compute again from scratch: after bulk changes
// (restore, sync, erase, confirmed proofs) and when the user pulls a home
// view down.

#include "core/di/provider_container.h"

#include <QCoroTask>

namespace velkaris {

using ProofPanelRefreshEpochNotifier = ValueNotifier<int>;

// Raised by one each time proof statuses changed in the background; open
// proof panels reload when it differs from the value they saw.
inline const Provider<ProofPanelRefreshEpochNotifier> proofPanelRefreshEpochProvider{
    "proofPanelRefreshEpochProvider", [](Ref&) { return std::make_shared<ProofPanelRefreshEpochNotifier>(0); }};

// For screens: discards the cached home data, waits until the list's rows
// and their proof statuses are computed again, then runs one forced inbox
// check. Catches nothing.
QCoro::Task<> refreshHomeViews(ProviderContainer& container);

// For services and runners: only discards the cached home data; with
// `proofStatusChanged` the open proof panels reload too.
void invalidateHomeViewsForRef(ProviderContainer& container, bool proofStatusChanged = false);

} // namespace velkaris
