#pragma once

// The tag map with its states: a spinner only while the first map is
// computed, the failure's text, the logo over a message when no listed
// entry has a tag, and the canvas. While a newer map is computed the
// previous one stays on screen.

#include "shared/graph/graph_state_view.h"

#include <functional>

namespace velkaris {

class TagGraphView;

class MindmapView : public GraphStateView {
    Q_OBJECT
public:
    // Either callback may be absent: without both, swiping is off.
    MindmapView(ProviderContainer& container, std::function<void()> onOpenCloud = {},
                std::function<void()> onOpenList = {}, QWidget* parent = nullptr);

    TagGraphView* canvas() const { return m_canvas; }

protected:
    QString emptyText() const override;

private:
    void rebuild();

    TagGraphView* m_canvas;
};

} // namespace velkaris
