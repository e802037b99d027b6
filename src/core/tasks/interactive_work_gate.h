#pragma once

namespace velkaris {

// The number of open editor screens. Background jobs do not start while it is
// above zero, and background loops step aside for a while.
class InteractiveWorkGate {
public:
    static int activeCount() { return s_count; }
    static void enter() { ++s_count; }
    static void leave() {
        if (s_count > 0) --s_count;
    }

private:
    static inline int s_count = 0;
};

} // namespace velkaris
