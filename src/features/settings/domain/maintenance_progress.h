#pragma once

// The state of the maintenance run screen: how far the job is, and once it
// has ended either its result lines or its failure.

#include <QString>
#include <QStringList>

#include <optional>

namespace velkaris {

enum class MaintenanceRunPhase { running, complete, failed };

struct MaintenanceProgress {
    MaintenanceRunPhase phase = MaintenanceRunPhase::running;
    int done = 0;
    // Below 1 while the job has not reported yet.
    int total = 0;
    // Empty while running and after a failure.
    QStringList lines;
    std::optional<QString> error;
    bool operator==(const MaintenanceProgress&) const = default;
};

} // namespace velkaris
