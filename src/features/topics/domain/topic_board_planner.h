#pragma once

// How the mind board lays its cards out: a grid of 2 columns (narrow) or 4
// (wide, from 720) whose rows fill the visible height without scrolling, with
// cards packed first-fit from the top left. Cards that find no place are the
// overflow the show-all mode lists below.

#include "features/topics/domain/mindboard_card.h"

#include <vector>

namespace velkaris {

struct CardPlacement {
    MindboardCard card;
    // The top left cell, from 0.
    int row = 0;
    int column = 0;
    int rowSpan = 1;
    int columnSpan = 1;

    bool operator==(const CardPlacement&) const = default;
};

struct TopicBoardPlan {
    int columns = 2;
    double cellWidth = 0;
    double cellHeight = 0;
    std::vector<CardPlacement> placements;
    // Cards without a place, in card order.
    std::vector<MindboardCard> overflow;
};

class TopicBoardPlanner {
public:
    static constexpr double kGap = 10;
    static constexpr double kWideFrom = 720;
    static constexpr double kMinCellHeight = 145;
    static constexpr int kMaxRowsWide = 6;
    static constexpr int kMaxRowsNarrow = 4;
    // The "All topics" button and the gap above it.
    static constexpr double kAllTopicsBand = 8 + 36;

    static TopicBoardPlan plan(const std::vector<MindboardCard>& cards, double height, double width);
    static int maxRowsForHeight(bool wide, double cellWidth, double height);
    static std::vector<CardPlacement> pack(const std::vector<MindboardCard>& cards, int columns, int rows);
};

// The names the board's code uses.
inline TopicBoardPlan _planTopicBoard(const std::vector<MindboardCard>& cards, double height, double width) {
    return TopicBoardPlanner::plan(cards, height, width);
}
inline int mindboardMaxRowsForHeight(bool wide, double cellWidth, double height) {
    return TopicBoardPlanner::maxRowsForHeight(wide, cellWidth, height);
}
inline std::vector<CardPlacement> _packCardGrid(const std::vector<MindboardCard>& cards, int columns,
                                                int rows) {
    return TopicBoardPlanner::pack(cards, columns, rows);
}

} // namespace velkaris
