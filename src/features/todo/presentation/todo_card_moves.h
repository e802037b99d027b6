#pragma once

// The moves a to-do card offers in its reorder menu; an absent move is shown
// disabled.

#include <functional>

namespace velkaris {

struct TodoCardMoves {
    std::function<void()> moveUp;
    std::function<void()> moveDown;
    std::function<void()> moveToEnd;

    bool any() const { return moveUp || moveDown || moveToEnd; }
};

} // namespace velkaris
