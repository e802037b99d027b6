#pragma once

// The fields of one local entry that its fingerprint reads: a plain copy of an
// entry row and its tags, so that pure code (fingerprints, duplicate search)
// runs without the store.

#include "shared/utils/instant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace velkaris {

struct EntryIdentityInput {
    std::int64_t id = 0;
    std::optional<QString> title;
    QString content;
    QString metadata;
    QString source;
    Instant createdAt;
    // Null for a root; the root's id for a revision.
    std::optional<std::int64_t> derivedFromEntryId;
    // In any order and form; the fingerprint normalises them.
    QStringList tags;

    bool operator==(const EntryIdentityInput&) const = default;
};

} // namespace velkaris
