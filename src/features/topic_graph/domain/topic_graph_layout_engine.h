#pragma once

// Places the nodes of a topic graph. Topics first, by a force simulation in
// which topics sharing entries attract each other; then each topic's own
// entries fan out on the side facing away from the middle of all topics,
// entries shared by several topics sit between them (several with the same
// topics on a small ring), and a last pass pushes overlapping nodes apart.
// Pure and deterministic: no random numbers, no shared state, so a large
// graph can be laid out on a worker with the very same result.

#include "features/topic_graph/domain/topic_graph_data.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace velkaris {

struct TopicGraphPlacement {
    QString key;
    QPointF center;
    // 40 to 78 for a topic, 16 to 38 for an entry.
    double size = 0;
    std::optional<TopicGraphTopicNode> topic;
    std::optional<TopicGraphEntryNode> entry;

    bool isTopic() const { return topic.has_value(); }
    // A topic is a rounded rectangle of 1.22 : 0.78, an entry a circle.
    double halfWidth() const { return isTopic() ? 1.22 * size : size; }
    double halfHeight() const { return isTopic() ? 0.78 * size : size; }
    QRectF bounds() const {
        return {center.x() - halfWidth(), center.y() - halfHeight(), 2 * halfWidth(), 2 * halfHeight()};
    }
    double cornerRadius() const;
    int colorIndex() const { return topic ? topic->colorIndex : entry->colorIndex; }
    bool operator==(const TopicGraphPlacement&) const = default;
};

class TopicGraphLayoutEngine {
public:
    static constexpr double kGoldenAngle = 2.399963229728653;
    static constexpr int kTopicIterations = 280;
    static constexpr int kTopicPasses = 48;
    static constexpr double kTopicGap = 42;
    static constexpr int kFinalPasses = 80;
    static constexpr double kFinalGap = 14;
    static constexpr double kMargin = 64;
    static constexpr double kFanArc = 2.827433388230814; // 0.9 pi, 162 degrees

    // Topics in graph order, then entries in graph order.
    static std::vector<TopicGraphPlacement> compute(const TopicGraphData& graph);

    struct Shifted {
        std::vector<TopicGraphPlacement> placements;
        QSizeF size;
    };
    // Everything to positive coordinates with a 64 px margin on every side.
    static Shifted shiftToPositive(std::vector<TopicGraphPlacement> placements);

    // The steps, open for tests.
    static double collisionRadius(const TopicGraphPlacement& p);
    static std::vector<double> mapScores(const std::vector<double>& scores, double largest, double smallest);
    static std::vector<QPointF> placeTopics(const TopicGraphData& graph, const std::vector<double>& radii);
    // Whether the force steps pass over idle pairs, and the separation's
    // neighbour walk over listed pairs that are far apart, four at a time
    // where the processor can (the default); tests turn it off to check
    // that both land on the same bits.
    static void useWideSteps(bool wide);
    // Whether large force steps are shared out between threads where the
    // machine has processors to spare (the default); tests turn it off to
    // check the one-thread code.
    static void shareForceSteps(bool shared);
    // Where the entries start, before the final separation: fans outward
    // from their single topic, the mean of their topics when shared, rings
    // for entries with the same topics.
    static std::vector<QPointF> placeEntries(const TopicGraphData& graph,
                                             const std::vector<QPointF>& topicPos,
                                             const std::vector<double>& topicSizes,
                                             const std::vector<double>& entrySizes);
    // Pushes overlapping nodes apart, pair by pair (i < j, ascending), for at
    // most `maxPasses` passes or until a pass moves nothing. Larger sets skip
    // the pairs that cannot touch and land on the very same positions as the
    // all-pairs walk.
    static void separateOverlaps(std::vector<QPointF>& positions, const std::vector<double>& radii,
                                 int maxPasses, double gap);
    static void separateOverlapsAllPairs(std::vector<QPointF>& positions, const std::vector<double>& radii,
                                         int maxPasses, double gap);
    // Below this many nodes every pair is looked at; the neighbour lists
    // only pay off beyond.
    static constexpr int kNeighbourListMinNodes = 400;
    // The walk keeps one bit per pair (32 MB at this many nodes).
    static constexpr int kNeighbourListMaxNodes = 16384;
    // How far apart, beyond touching, two nodes may be and still be listed
    // as neighbours: the lists hold while no node moved half of it.
    static constexpr double kNeighbourSkin = 120;
    // Covers the rounding of the distance bounds many times over.
    static constexpr double kNeighbourSlack = 1e-3;
    // Positions or radii this far out fall back to the all-pairs walk, so the
    // rounding of the bounds stays far below the slack.
    static constexpr double kNeighbourListMaxCoordinate = 1e9;
};

} // namespace velkaris
