/*
 * Ties a graph canvas to view state that outlives it: showGraph() hands over the stored values and
 * callbacks that write changes back to the providers.
 */
#include "graph_state_view.h"

#include <QEvent>

namespace velkaris {

// The empty message is not set here, because emptyText() is pure virtual and the derived class
// does not exist yet.
GraphStateView::GraphStateView(ProviderContainer& container, const QString& name, std::function<void()> onOpenCloud,
                               std::function<void()> onOpenList, QWidget* parent)
    : GraphStatePages(name, parent), m_container(container), m_onOpenCloud(std::move(onOpenCloud)),
      m_onOpenList(std::move(onOpenList)) {}

void GraphStateView::setCanvas(GraphCanvas* canvas) { setGraphPage(canvas); }

GraphCanvasInputs GraphStateView::showGraph(const ViewStateProviders& providers) {
    ProviderContainer* c = &m_container;
    GraphCanvasInputs inputs;
    inputs.transformController = m_container.read(providers.transform);
    inputs.userAdjustedTransform = m_container.read(providers.userAdjusted)->state();
    inputs.highlighted = m_container.read(providers.highlight)->state();
    const auto& adjusted = providers.userAdjusted;
    const auto& highlight = providers.highlight;
    // The callbacks run long after this call. They capture the container and the provider objects
    // by reference, not the `providers` struct, so container and providers must outlive the
    // canvas's use of them, while the struct may be a temporary.
    inputs.onUserAdjustedTransform = [c, &adjusted] { c->read(adjusted)->setState(true); };
    // A changed graph makes the user's earlier pan or zoom moot, so the flag is cleared.
    inputs.onGraphChanged = [c, &adjusted] { c->read(adjusted)->setState(false); };
    inputs.onHighlightChanged = [c, &highlight](std::optional<QString> key) {
        c->read(highlight)->setState(std::move(key));
    };
    inputs.onOpenCloud = m_onOpenCloud;
    inputs.onOpenList = m_onOpenList;
    GraphStatePages::showGraph();
    return inputs;
}

void GraphStateView::retranslate() { setEmptyMessage(emptyText()); }

void GraphStateView::changeEvent(QEvent* event) {
    GraphStatePages::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velkaris
