/*
 * Asks once on x86-64 builds with GNU builtins and keeps the answer; elsewhere reports false.
 */
#include "shared/utils/processor_features.h"

namespace velkaris {

bool processorHasAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace velkaris
