#pragma once

// The map tab's topic graph with its states: a spinner until the first
// graph since the view appeared is ready, the failure's text, the logo over
// a message when there is no topic to show, and the canvas. While the graph
// is recomputed, the last picture (or message) stays on screen.

#include "shared/graph/graph_state_view.h"

#include <functional>
#include <memory>

namespace velkaris {

class TopicGraphCanvas;
struct TopicGraphData;

class TopicGraphView : public GraphStateView {
    Q_OBJECT
public:
    TopicGraphView(ProviderContainer& container, std::function<void()> onOpenCloud = {},
                   std::function<void()> onOpenList = {}, QWidget* parent = nullptr);
    ~TopicGraphView() override;

    TopicGraphCanvas* canvas() const { return m_canvas; }

protected:
    QString emptyText() const override;

private:
    void rebuild();

    std::weak_ptr<void> m_containerAlive;
    TopicGraphCanvas* m_canvas;
    // A value carried over from an earlier view is not shown: the first
    // picture of a view is a fresh computation.
    bool m_seenFresh = false;
    std::shared_ptr<const TopicGraphData> m_graph;
};

} // namespace velkaris
