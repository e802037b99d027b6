/*
 * Turns a card list and a board size into a grid plan. plan picks the column count from the width,
 * asks maxRowsForHeight how many rows the height allows, and takes no more than the cards need at
 * one cell each. pack then fills an occupancy grid in list order, and whatever it leaves without a
 * place becomes the overflow.
 */
#include "features/topics/domain/topic_board_planner.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace velkaris {

int TopicBoardPlanner::maxRowsForHeight(bool wide, double cellWidth, double height) {
    if (height <= 0)
        return 1;
    // Wide boards keep cells close to portrait shape; narrow ones only need
    // room for a header and a few preview rows.
    const double least = wide && cellWidth > 0 ? std::max(0.95 * cellWidth, kMinCellHeight) : kMinCellHeight;
    // n rows take n cells and n - 1 gaps, so one extra gap on the height makes the division come
    // out even. A narrow board 500 high gives 510 / 155 = 3.29, so 3 rows.
    const int rows = int(std::floor((height + kGap) / (least + kGap)));
    return std::clamp(rows, 1, wide ? kMaxRowsWide : kMaxRowsNarrow);
}

std::vector<CardPlacement> TopicBoardPlanner::pack(const std::vector<MindboardCard>& cards, int columns,
                                                   int rows) {
    std::vector<CardPlacement> placements;
    if (columns <= 0 || rows <= 0)
        return placements;
    std::vector<std::vector<bool>> taken(rows, std::vector<bool>(columns, false));
    auto fits = [&](int top, int left, int rs, int cs) {
        for (int r = top; r < top + rs; ++r)
            for (int c = left; c < left + cs; ++c)
                if (taken[r][c])
                    return false;
        return true;
    };
    for (const MindboardCard& card : cards) {
        // Clamping the spans to the grid keeps every index that fits reads inside taken.
        const int rs = std::clamp(card.rowSpan, 1, rows);
        const int cs = std::clamp(card.columnSpan, 1, columns);
        // A card larger than one cell gets a second try as a single cell, once its full shape has
        // failed at every position.
        std::vector<std::pair<int, int>> shapes{{rs, cs}};
        if (rs > 1 || cs > 1)
            shapes.push_back({1, 1});
        bool placed = false;
        for (const auto& [shapeRows, shapeColumns] : shapes) {
            for (int top = 0; top + shapeRows <= rows && !placed; ++top) {
                for (int left = 0; left + shapeColumns <= columns; ++left) {
                    if (!fits(top, left, shapeRows, shapeColumns))
                        continue;
                    for (int r = top; r < top + shapeRows; ++r)
                        for (int c = left; c < left + shapeColumns; ++c)
                            taken[r][c] = true;
                    placements.push_back({card, top, left, shapeRows, shapeColumns});
                    placed = true;
                    break;
                }
            }
            if (placed)
                break;
        }
        // First fit in list order: a card that fits nowhere ends the packing,
        // so the board never shows a later, less important card in its stead.
        if (!placed)
            break;
    }
    return placements;
}

TopicBoardPlan TopicBoardPlanner::plan(const std::vector<MindboardCard>& cards, double height, double width) {
    TopicBoardPlan plan;
    const bool wide = width >= kWideFrom;
    plan.columns = wide ? 4 : 2;
    plan.cellWidth = (width - (plan.columns - 1) * kGap) / plan.columns;
    const int maxRows = maxRowsForHeight(wide, plan.cellWidth, height);
    // Rounds up, counting each card as one cell whatever its span: 5 cards on 4 columns give (5 +
    // 3) / 4 = 2. No cards give 0, which the clamp raises to 1, so the cell height never divides
    // by zero.
    const int wanted = int((cards.size() + plan.columns - 1) / plan.columns);
    const int rows = std::clamp(wanted, 1, maxRows);
    plan.placements = pack(cards, plan.columns, rows);
    plan.cellHeight = (height - (rows - 1) * kGap) / rows;
    // Without this cap a wide board with few cards would stretch its single row over the whole
    // height.
    if (wide)
        plan.cellHeight = std::min(plan.cellHeight, std::max(1.25 * plan.cellWidth, kMinCellHeight));
    QSet<QString> placed;
    for (const CardPlacement& p : plan.placements)
        placed.insert(p.card.topic.uid);
    for (const MindboardCard& card : cards)
        if (!placed.contains(card.topic.uid))
            plan.overflow.push_back(card);
    return plan;
}

} // namespace velkaris
