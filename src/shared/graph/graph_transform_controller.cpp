/*
 * Measures zoom as the longer of the two transformed unit axes, which rotation leaves unchanged.
 */
#include "shared/graph/graph_transform_controller.h"

#include <algorithm>
#include <cmath>

namespace velkaris {

double GraphTransformController::maxScale(const QTransform& t) {
    return std::max(std::hypot(t.m11(), t.m12()), std::hypot(t.m21(), t.m22()));
}

} // namespace velkaris
