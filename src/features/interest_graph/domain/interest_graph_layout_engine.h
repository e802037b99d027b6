#pragma once

// Places the circles of an interest graph: every community is laid out by
// its own force simulation (repulsion of overlapping circles, springs
// between neighbours, a pull to the origin, a cooling step limit), the
// communities are packed side by side in rows, largest first, and remaining
// overlaps are pushed apart. Deterministic (no random start), so a large
// graph can be laid out on a worker with the same result; a large community
// spreads its force steps over the background threads, each circle adding
// its pushes in the same order as a single walk over every pair would.

#include "features/interest_graph/domain/interest_graph_data.h"

#include <QPointF>
#include <QSizeF>

#include <atomic>
#include <vector>

namespace velkaris {

struct InterestGraphPlacement {
    InterestGraphNode node;
    QPointF center;
    double radius = 0;
};

class InterestGraphLayoutEngine {
public:
    static constexpr double kGoldenAngle = 2.399963229728653;
    static constexpr int kIterations = 320;
    static constexpr double kNodeGap = 12;
    static constexpr double kPackingGap = 32;
    static constexpr double kRowWidthFactor = 1.15;
    static constexpr int kComponentPasses = 48;
    static constexpr int kFinalPasses = 80;
    static constexpr double kFinalGap = 10;
    static constexpr double kMargin = 64;

    // One placement per node, in node order. A layout whose `cancelled`
    // flag is raised while it runs stops early and returns nothing (its
    // graph was replaced before it was done).
    static std::vector<InterestGraphPlacement> compute(const InterestGraphData& graph,
                                                       const std::atomic<bool>* cancelled = nullptr);

    struct Shifted {
        std::vector<InterestGraphPlacement> placements;
        QSizeF size;
    };
    // Moves every circle into positive coordinates with a 64 px margin and
    // gives the drawing's size.
    static Shifted shiftToPositive(std::vector<InterestGraphPlacement> placements);

    // The steps, open for tests.
    using Centers = std::vector<QPointF>;
    struct ComponentLayout {
        std::vector<int> indices;
        Centers positions;
    };
    struct ComponentBounds {
        double width = 80;
        double height = 80;
        QPointF center;
    };
    // Communities in the order they first occur, each its node indices.
    static std::vector<std::vector<int>> connectedComponents(const InterestGraphData& graph);
    static Centers forceLayoutSubset(const std::vector<int>& indices, const InterestGraphData& graph,
                                     const std::vector<double>& radii,
                                     const std::atomic<bool>* cancelled = nullptr);
    static Centers arrangeComponents(const std::vector<ComponentLayout>& layouts, int nodeCount,
                                     const std::vector<double>& radii);
    static ComponentBounds componentBounds(const ComponentLayout& layout, const std::vector<double>& radii);
    static void separateOverlaps(Centers& centers, const std::vector<double>& radii, int passes, double gap);
    // The checks of which circles come within reach use at most `lanes`
    // doubles per vector instruction (2, 4 or 8; 0, the default: as many as
    // the processor has), so that tests can hold each width to the same
    // centres. Not to be called while a layout runs.
    static void limitVectorLanes(int lanes);
    // The pool threads that help the separation of a large set of circles
    // (below zero, the default: as many as the machine can spare), so that
    // tests can separate on several threads on any machine. Not to be
    // called while a layout runs.
    static void useSeparationHelpers(int helpers);
};

} // namespace velkaris
