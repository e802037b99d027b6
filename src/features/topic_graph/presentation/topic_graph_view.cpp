// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "topic_graph_view.h"

#include "core/di/provider_watch.h"
#include "core/router/app_router.h"
#include "features/topic_graph/data/topic_graph_data_provider.h"
#include "features/topic_graph/data/topic_graph_view_state_providers.h"
#include "topic_graph_canvas.h"

#include <QLayout>

namespace velkaris {

namespace {
// Views of the topic graph open now; the graph is dropped with the last.
int& topicGraphOpenViews() {
    static int count = 0;
    return count;
}
} // namespace

TopicGraphView::TopicGraphView(ProviderContainer& container, std::function<void()> onOpenCloud,
                               std::function<void()> onOpenList, QWidget* parent)
    : GraphStateView(container, QStringLiteral("topicGraph"), std::move(onOpenCloud), std::move(onOpenList),
                     parent),
      m_containerAlive(container.aliveToken()) {
    setObjectName(QStringLiteral("topicGraphView"));
    ++topicGraphOpenViews();
    ProviderContainer* c = &m_container;
    m_canvas = new TopicGraphCanvas(
        [c](const QString& location) { c->read(appRouterProvider)->push(location); }, this);
    setCanvas(m_canvas);

    watchProvider(container, topicGraphDataProvider, this, [this] { rebuild(); });
    watchProvider(container, topicGraphHighlightProvider, this, [this] { rebuild(); });
    watchProvider(container, topicGraphUserAdjustedTransformProvider, this, [this] { rebuild(); });
    retranslate();
    rebuild();
}

TopicGraphView::~TopicGraphView() {
    // No view watches the graph any more: drop it, so showing the graph
    // again computes it afresh instead of keeping it up to date unseen.
    if (--topicGraphOpenViews() == 0 && !m_containerAlive.expired()) {
        // The watches are children and go after this body: leave them first.
        const QObjectList kids = children();
        for (QObject* child : kids)
            if (!qobject_cast<QWidget*>(child) && !qobject_cast<QLayout*>(child))
                delete child;
        m_container.invalidate(topicGraphDataProvider);
    }
}

void TopicGraphView::rebuild() {
    const auto holder = m_container.read(topicGraphDataProvider);
    const AsyncValue<TopicGraphData>& value = holder->state();
    if (!value.isLoading())
        m_seenFresh = true;
    if (value.hasError() && !value.isLoading()) {
        showError(value.errorPtr());
        return;
    }
    if (!m_seenFresh || !value.hasValue()) {
        if (state() == State::loading || !m_seenFresh)
            showLoading();
        return;
    }
    if (!m_graph || *m_graph != *value.value())
        m_graph = std::make_shared<const TopicGraphData>(*value.value());
    if (m_graph->isEmpty()) {
        showEmpty();
        return;
    }
    m_canvas->setGraph(m_graph, showGraph({topicGraphHighlightProvider, topicGraphUserAdjustedTransformProvider,
                                           topicGraphTransformControllerProvider}));
}

QString TopicGraphView::emptyText() const {
    return tr("No topics to display. Capture tagged notes so topics can form.");
}

} // namespace velkaris
