#pragma once

// What the interest graph keeps while the application runs: the highlighted
// tag, whether the user has moved the view since the last automatic fit, and
// the pan and zoom. Leaving the map tab and coming back keeps them; nothing
// is stored.

#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "shared/graph/graph_transform_controller.h"

#include <QString>

#include <optional>

namespace velkaris {

using InterestGraphHighlightNotifier = ValueNotifier<std::optional<QString>>;
using InterestGraphUserAdjustedNotifier = ValueNotifier<bool>;

inline const Provider<InterestGraphHighlightNotifier> interestGraphHighlightProvider{
    "interestGraphHighlightProvider",
    [](Ref&) { return std::make_shared<InterestGraphHighlightNotifier>(std::nullopt); }};

inline const Provider<InterestGraphUserAdjustedNotifier> interestGraphUserAdjustedTransformProvider{
    "interestGraphUserAdjustedTransformProvider",
    [](Ref&) { return std::make_shared<InterestGraphUserAdjustedNotifier>(false); }};

// Released with the container, never by a canvas.
inline const Provider<GraphTransformController> interestGraphTransformControllerProvider{
    "interestGraphTransformControllerProvider",
    [](Ref&) { return std::make_shared<GraphTransformController>(); }};

} // namespace velkaris
