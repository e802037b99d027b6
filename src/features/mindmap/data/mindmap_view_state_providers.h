#pragma once

// What the tag map keeps while the application runs, shared by the map tab
// and the stand-alone map screen: the highlighted tag, whether the user has
// moved the view since the last automatic fit, and the pan and zoom. None is
// stored; each starts afresh on the next launch.

#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "shared/graph/graph_transform_controller.h"

#include <QString>

#include <optional>

namespace velkaris {

using MindmapHighlightNotifier = ValueNotifier<std::optional<QString>>;
using MindmapUserAdjustedNotifier = ValueNotifier<bool>;

inline const Provider<MindmapHighlightNotifier> mindmapHighlightProvider{
    "mindmapHighlightProvider",
    [](Ref&) { return std::make_shared<MindmapHighlightNotifier>(std::nullopt); }};

inline const Provider<MindmapUserAdjustedNotifier> mindmapUserAdjustedTransformProvider{
    "mindmapUserAdjustedTransformProvider",
    [](Ref&) { return std::make_shared<MindmapUserAdjustedNotifier>(false); }};

// Released with the container, never by a canvas.
inline const Provider<GraphTransformController> mindmapTransformControllerProvider{
    "mindmapTransformControllerProvider", [](Ref&) { return std::make_shared<GraphTransformController>(); }};

} // namespace velkaris
