#pragma once

// The map tab's interest graph with its states: a spinner until the entries
// first arrive, the failure's text, the logo over a message when no listed
// entry has a tag, and the canvas. While the entries reload, the last graph
// stays on screen.

#include "shared/graph/graph_state_view.h"

#include <QDate>

#include <functional>
#include <memory>

namespace velkaris {

class InterestGraphCanvas;
class RebuildWhenShown;
struct InterestGraphData;

class InterestGraphView : public GraphStateView {
    Q_OBJECT
public:
    // Either callback may be absent: without both, swiping is off.
    InterestGraphView(ProviderContainer& container, std::function<void()> onOpenCloud = {},
                      std::function<void()> onOpenList = {}, QWidget* parent = nullptr);

    InterestGraphCanvas* canvas() const { return m_canvas; }
    // The graph shown (absent before the first list).
    std::shared_ptr<const InterestGraphData> graph() const { return m_graph; }

protected:
    QString emptyText() const override;

private:
    void rebuild();

    InterestGraphCanvas* m_canvas;
    // The graph is built again when the entries or the lock state change,
    // or when the day has turned since it was built.
    std::shared_ptr<const InterestGraphData> m_graph;
    bool m_graphStale = true;
    RebuildWhenShown* m_whenShown = nullptr;
    QDate m_builtOn;
};

} // namespace velkaris
