#pragma once

namespace velkaris {

// How far a picture optimisation run is: stored files handled and to handle.
struct ImageMaintenanceProgress {
    int done = 0;
    int total = 0;

    bool operator==(const ImageMaintenanceProgress&) const = default;
};

} // namespace velkaris
