#pragma once

// An entry row with its tag names: the unit that lists, screens, backup, sync
// and proofs pass around.

#include "core/database/tables.h"

#include <QStringList>

namespace velkaris {

struct EntryWithTags {
    Entry entry;
    QStringList tags;
    bool operator==(const EntryWithTags&) const = default;
};

} // namespace velkaris
