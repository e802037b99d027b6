#pragma once

// What one push step uploaded, in upload order.

#include <QString>
#include <QStringList>

#include <optional>

namespace velkaris {

struct SyncPushResult {
    int exportedEntries = 0;
    std::optional<QString> firstFileName;
    QStringList fileNames;
    bool operator==(const SyncPushResult&) const = default;
};

} // namespace velkaris
