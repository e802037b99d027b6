#pragma once

// Why entries were grouped as duplicates; the order of the values is the
// order in which the groups are searched and listed.

#include <QString>

namespace velkaris {

enum class DuplicateMatchKind { sameUuid, sameFingerprint, sameCreatedAt };

// The value's name ("sameUuid"); group ids start with it.
QString duplicateMatchKindName(DuplicateMatchKind kind);
// "DuplicateMatchKind.sameUuid".
QString toString(DuplicateMatchKind kind);

} // namespace velkaris
