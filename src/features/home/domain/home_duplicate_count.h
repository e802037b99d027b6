#pragma once

// How many rows of a list are redundant copies: rows sharing a uuid count
// first (all but one of each group); of the rest, rows sharing a content
// fingerprint (title, content, metadata, source, creation time and tags;
// attachments do not matter) count the same way.

#include "core/entry/entry_with_tags.h"

#include <vector>

namespace velkaris {

class DuplicateFingerprintCache;

int countHighConfidenceDuplicateRoots(const std::vector<EntryWithTags>& rows,
                                      DuplicateFingerprintCache* cache = nullptr);

// How many different tag names the rows carry (compared as written).
int countDistinctTags(const std::vector<EntryWithTags>& rows, DuplicateFingerprintCache* cache = nullptr);

} // namespace velkaris
