#pragma once

// One entry behind a tag node of the tag graph: the entry's row id and the
// label the graph made for it.

#include <QString>

#include <cstdint>

namespace velkaris {

struct TagEntryRef {
    std::int64_t entryId = 0;
    QString label;
};

} // namespace velkaris
