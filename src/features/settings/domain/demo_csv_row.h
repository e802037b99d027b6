#pragma once

// One data row of a demo CSV, as the importer adds it.

#include "shared/utils/instant.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace velkaris {

struct DemoCsvRow {
    std::optional<QString> title;
    QString content;
    // Normalised tag names.
    QStringList tags;
    std::optional<Instant> createdAt;
    QString source;
    QString metadata;
    bool operator==(const DemoCsvRow&) const = default;
};

} // namespace velkaris
