#pragma once

// The progress steps of a registration, in the order the timeline shows them.

namespace velkaris {

enum class ProveStep { preparingIdentity, hashingContent, buildingTransaction, submitting, awaitingConfirmation, finalizing };

} // namespace velkaris
