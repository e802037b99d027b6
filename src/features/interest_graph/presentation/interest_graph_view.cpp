// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "interest_graph_view.h"

#include "core/di/provider_watch.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/interest_graph/data/interest_graph_view_state_providers.h"
#include "features/interest_graph/domain/interest_graph_builder.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "features/mindmap/domain/tag_graph_data.h"
#include "interest_graph_canvas.h"
#include "shared/utils/clock.h"
#include "shared/widgets/entry_list_sheet.h"
#include "shared/widgets/rebuild_when_shown.h"

namespace velkaris {

InterestGraphView::InterestGraphView(ProviderContainer& container, std::function<void()> onOpenCloud,
                                     std::function<void()> onOpenList, QWidget* parent)
    : GraphStateView(container, QStringLiteral("interestGraph"), std::move(onOpenCloud), std::move(onOpenList),
                     parent) {
    // The order below matters: the watch callbacks use m_whenShown and rebuild() uses m_canvas, so
    // both exist before the first watch and the closing rebuild() call.
    setObjectName(QStringLiteral("interestGraphView"));
    ProviderContainer* c = &m_container;
    m_canvas = new InterestGraphCanvas(
        [this, c](const InterestGraphNode& node) {
            showEntryListSheet(*c, this, node.tag, graphPaletteColor(node.colorIndex), node.entries);
        },
        this);
    setCanvas(m_canvas);

    // Out of view, the graph is built again only when it is shown.
    m_whenShown = new RebuildWhenShown(this, [this] { rebuild(); });
    // Raises the flag at once, even while the view is hidden, so the rebuild that runs later knows
    // its graph is out of date.
    auto stale = [this] {
        m_graphStale = true;
        m_whenShown->request();
    };
    watchProvider(container, homeFilteredEntriesProvider, this, stale);
    watchProvider(container, privateSessionUnlockedProvider, this, stale);
    // Highlight and transform changes leave m_graphStale alone: rebuild() then hands the same
    // graph to the canvas again instead of computing a new one.
    watchProvider(container, interestGraphHighlightProvider, this, [this] { m_whenShown->request(); });
    watchProvider(container, interestGraphUserAdjustedTransformProvider, this, [this] { m_whenShown->request(); });
    retranslate();
    rebuild();
}

// Picks one state in a fixed order: error, loading, empty, graph. The error and loading exits come
// before m_graphStale is cleared, so a pending change survives them and is built once a list is
// there.
void InterestGraphView::rebuild() {
    const auto rows = m_container.read(homeFilteredEntriesProvider);
    const AsyncValue<EntryList>& value = rows->state();
    if (value.hasError()) {
        showError(value.errorPtr());
        return;
    }
    if (!value.hasValue()) {
        // Only until the first list arrives; reloads keep the last graph.
        showLoading();
        return;
    }
    const QDate today = m_container.read(clockProvider)->now().toLocalDateTime().date();
    // A graph built on Monday is replaced by the first rebuild on Tuesday, even with unchanged
    // entries. The date is compared only here, when something has asked for a rebuild.
    if (m_graphStale || !m_graph || today != m_builtOn) {
        // The labels are made with the lock state read here, which is why the unlock watch marks
        // the graph stale.
        const bool unlocked = m_container.read(privateSessionUnlockedProvider)->state();
        m_graph = std::make_shared<const InterestGraphData>(InterestGraphBuilder::build(
            *value.value(), 8, m_container.read(clockProvider)->now().toLocalDateTime(),
            [unlocked](const EntryWithTags& e) { return mindmap_prepared_graph::entryLabel(e, unlocked); }));
        m_graphStale = false;
        m_builtOn = today;
    }
    // An empty graph is kept like any other, so further calls on the same day show the message
    // without building again.
    if (m_graph->isEmpty()) {
        showEmpty();
        return;
    }
    m_canvas->setGraph(m_graph,
                       showGraph({interestGraphHighlightProvider, interestGraphUserAdjustedTransformProvider,
                                  interestGraphTransformControllerProvider}));
}

QString InterestGraphView::emptyText() const {
    return tr("No entries to display in the interest graph.");
}

} // namespace velkaris
