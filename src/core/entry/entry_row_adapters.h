#pragma once

// Plain copies of a stored entry with its tags for the pure code that must
// run without the store: the fingerprint and the duplicate search.

#include "core/entry/duplicate_finder.h"
#include "core/entry/entry_identity_input.h"
#include "core/entry/entry_with_tags.h"

namespace velkaris {

// The fields the fingerprint reads; for a display row that is what the user
// sees (the newest revision's texts and tags, the root's creation time).
EntryIdentityInput toIdentityInput(const EntryWithTags& row);

// One display row as the duplicate search reads it: the fingerprint fields
// plus the root's uuid and the row's change time for the preview.
DuplicateSearchRow toDuplicateSearchRow(const EntryWithTags& row);

} // namespace velkaris
