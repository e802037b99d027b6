// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "mindmap_view.h"

#include "core/di/provider_watch.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "features/mindmap/data/mindmap_view_state_providers.h"
#include "shared/widgets/entry_list_sheet.h"
#include "tag_graph_view.h"

namespace velkaris {

MindmapView::MindmapView(ProviderContainer& container, std::function<void()> onOpenCloud,
                         std::function<void()> onOpenList, QWidget* parent)
    : GraphStateView(container, QStringLiteral("mindmap"), std::move(onOpenCloud), std::move(onOpenList),
                     parent) {
    setObjectName(QStringLiteral("mindmapView"));
    ProviderContainer* c = &m_container;
    m_canvas = new TagGraphView(
        [this, c](const TagGraphNodePlacement& placement) {
            showEntryListSheet(*c, this, placement.node.name, placement.color, placement.node.entries);
        },
        this);
    setCanvas(m_canvas);

    watchProvider(container, mindmapPreparedGraphProvider, this, [this] { rebuild(); });
    watchProvider(container, mindmapHighlightProvider, this, [this] { rebuild(); });
    watchProvider(container, mindmapUserAdjustedTransformProvider, this, [this] { rebuild(); });
    retranslate();
    rebuild();
}

void MindmapView::rebuild() {
    const auto prepared = m_container.read(mindmapPreparedGraphProvider);
    const AsyncValue<PreparedTagGraphPtr>& value = prepared->state();
    if (value.hasError()) {
        showError(value.errorPtr());
        return;
    }
    if (!value.hasValue()) {
        // Only the first computation shows the spinner; later ones keep
        // the previous map on screen.
        showLoading();
        return;
    }
    const PreparedTagGraphPtr& graph = *value.value();
    if (!graph) {
        showEmpty();
        return;
    }
    m_canvas->setGraph(graph, showGraph({mindmapHighlightProvider, mindmapUserAdjustedTransformProvider,
                                         mindmapTransformControllerProvider}));
}

QString MindmapView::emptyText() const {
    return tr("No entries to display in the mind map.");
}

} // namespace velkaris
