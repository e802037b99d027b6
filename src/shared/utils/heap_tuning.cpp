#include "shared/utils/heap_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace velkaris {

void HeapTuning::keepLargeBlocks() {
#if defined(__GLIBC__)
    // Blocks up to 32 MiB (the allocator's largest threshold) come from the
    // heap, and up to 128 MiB freed at its top stay there for the next lists.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
#endif
}

} // namespace velkaris
