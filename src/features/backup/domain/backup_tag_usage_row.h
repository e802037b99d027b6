#pragma once

// One of the most used tags of a backup: its name and how many entries carry it.

#include <QString>

namespace velkaris {

struct BackupTagUsageRow {
    QString name;
    int count = 0;

    bool operator==(const BackupTagUsageRow&) const = default;
};

} // namespace velkaris
