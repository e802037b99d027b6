#pragma once

// How the C library's allocator treats large blocks. By default a block of
// more than a few hundred kilobytes (a list of 10,000 rows takes megabytes)
// is mapped fresh from the system and handed back when freed, and the
// threshold moves with every such block; a list that grows by a row each
// time is then mapped anew on every read, and each of its pages costs a
// fault when it is first written. Kept in the heap instead, a freed list's
// memory takes the next one.

namespace velkaris {

class HeapTuning {
public:
    // Called once at start, before the first large list is read.
    static void keepLargeBlocks();
};

} // namespace velkaris
