#pragma once

// One entry-tag link of a bundle; both ids refer to records of the same bundle.

#include <cstdint>

namespace velkaris {

struct BackupEntryTag {
    std::int64_t entryId = 0;
    std::int64_t tagId = 0;
};

} // namespace velkaris
