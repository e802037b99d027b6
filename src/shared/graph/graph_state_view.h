#pragma once

// A graph of the map tab (the tag map, the topic graph, the interest graph)
// with the shared state pages: the canvas on the graph page, its inputs
// made from the graph's three view-state providers, and the empty page's
// message in the current language.

#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "shared/graph/graph_transform_controller.h"
#include "graph_canvas.h"
#include "shared/widgets/graph_state_pages.h"

#include <functional>
#include <optional>

namespace velkaris {

class GraphStateView : public GraphStatePages {
    Q_OBJECT
public:
    // What a graph keeps while the application runs: the highlighted node,
    // whether the user moved the view since the last fit, and the pan and
    // zoom.
    struct ViewStateProviders {
        const Provider<ValueNotifier<std::optional<QString>>>& highlight;
        const Provider<ValueNotifier<bool>>& userAdjusted;
        const Provider<GraphTransformController>& transform;
    };

protected:
    GraphStateView(ProviderContainer& container, const QString& name, std::function<void()> onOpenCloud,
                   std::function<void()> onOpenList, QWidget* parent);

    void setCanvas(GraphCanvas* canvas);
    // Shows the canvas and returns its inputs now.
    GraphCanvasInputs showGraph(const ViewStateProviders& providers);

    // The empty page's message in the current language.
    virtual QString emptyText() const = 0;
    // Sets the message (the concrete view calls it once it is built).
    void retranslate();
    void changeEvent(QEvent* event) override;

    ProviderContainer& m_container;

private:
    std::function<void()> m_onOpenCloud;
    std::function<void()> m_onOpenList;
};

} // namespace velkaris
