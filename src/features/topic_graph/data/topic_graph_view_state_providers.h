#pragma once

// What the topic graph keeps while the application runs: the highlighted
// node key, whether the user has moved the view since the last automatic
// fit, and the pan and zoom. Leaving the map tab and coming back keeps them;
// nothing is stored.

#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "shared/graph/graph_transform_controller.h"

#include <QString>

#include <optional>

namespace velkaris {

using TopicGraphHighlightNotifier = ValueNotifier<std::optional<QString>>;
using TopicGraphUserAdjustedNotifier = ValueNotifier<bool>;

inline const Provider<TopicGraphHighlightNotifier> topicGraphHighlightProvider{
    "topicGraphHighlightProvider",
    [](Ref&) { return std::make_shared<TopicGraphHighlightNotifier>(std::nullopt); }};

inline const Provider<TopicGraphUserAdjustedNotifier> topicGraphUserAdjustedTransformProvider{
    "topicGraphUserAdjustedTransformProvider",
    [](Ref&) { return std::make_shared<TopicGraphUserAdjustedNotifier>(false); }};

// Released with the container, never by a canvas.
inline const Provider<GraphTransformController> topicGraphTransformControllerProvider{
    "topicGraphTransformControllerProvider",
    [](Ref&) { return std::make_shared<GraphTransformController>(); }};

} // namespace velkaris
