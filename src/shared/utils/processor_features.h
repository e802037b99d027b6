#pragma once

// What the processor offers beyond the baseline the program is built for,
// asked once. Hot loops take their wider paths only where it is there.

namespace velkaris {

// Four doubles per instruction (AVX2).
bool processorHasAvx2();

} // namespace velkaris
