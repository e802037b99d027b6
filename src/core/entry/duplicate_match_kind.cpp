/*
 * Gives each match kind a fixed text, bare for group ids and with the type's name in front in
 * toString.
 */
#include "core/entry/duplicate_match_kind.h"

namespace velkaris {

QString duplicateMatchKindName(DuplicateMatchKind kind) {
    switch (kind) {
    case DuplicateMatchKind::sameUuid:
        return QStringLiteral("sameUuid");
    case DuplicateMatchKind::sameFingerprint:
        return QStringLiteral("sameFingerprint");
    case DuplicateMatchKind::sameCreatedAt:
        return QStringLiteral("sameCreatedAt");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

QString toString(DuplicateMatchKind kind) {
    return QStringLiteral("DuplicateMatchKind.") + duplicateMatchKindName(kind);
}

} // namespace velkaris
