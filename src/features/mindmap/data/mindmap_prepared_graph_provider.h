#pragma once

// The laid-out tag graph of the filtered home entries, kept warm while the
// home screen lives. Until the tag map exists there is no graph to lay out.

#include "core/di/future_provider.h"

#include <memory>

namespace velkaris {

// The laid-out graph; filled in by the tag map.
struct PreparedTagGraph {};

using PreparedTagGraphPtr = std::shared_ptr<const PreparedTagGraph>;

inline const FutureProvider<PreparedTagGraphPtr> mindmapPreparedGraphProvider{
    "mindmapPreparedGraphProvider", [](Ref&) -> QCoro::Task<PreparedTagGraphPtr> { co_return nullptr; }};

} // namespace velkaris
