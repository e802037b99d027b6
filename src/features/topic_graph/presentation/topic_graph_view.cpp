// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "topic_graph_view.h"

#include "core/di/provider_watch.h"
#include "core/router/app_router.h"
#include "features/topic_graph/data/topic_graph_data_provider.h"
#include "features/topic_graph/data/topic_graph_view_state_providers.h"
#include "shared/widgets/app_logo.h"
#include "shared/widgets/progress_ring.h"
#include "topic_graph_canvas.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velkaris {

namespace {
QString topicGraphFailureText(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

// Views of the topic graph open now; the graph is dropped with the last.
int& topicGraphOpenViews() {
    static int count = 0;
    return count;
}
} // namespace

TopicGraphView::TopicGraphView(ProviderContainer& container, std::function<void()> onOpenCloud,
                               std::function<void()> onOpenList, QWidget* parent)
    : QWidget(parent), m_container(container), m_containerAlive(container.aliveToken()),
      m_onOpenCloud(std::move(onOpenCloud)), m_onOpenList(std::move(onOpenList)) {
    setObjectName(QStringLiteral("topicGraphView"));
    ++topicGraphOpenViews();
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_loadingPage = new QWidget(this);
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addWidget(new ProgressRing(36, 3.5, m_loadingPage), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingPage);

    m_errorPage = new QWidget(this);
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->setContentsMargins(24, 24, 24, 24);
    m_error = new QLabel(m_errorPage);
    m_error->setObjectName(QStringLiteral("topicGraphError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    errorLayout->addWidget(m_error);
    m_stack->addWidget(m_errorPage);

    m_emptyPage = new QWidget(this);
    auto* empty = new QVBoxLayout(m_emptyPage);
    empty->setContentsMargins(24, 24, 24, 24);
    empty->addStretch(1);
    empty->addWidget(new AppLogo(72, m_emptyPage), 0, Qt::AlignCenter);
    empty->addSpacing(16);
    m_message = new QLabel(m_emptyPage);
    m_message->setObjectName(QStringLiteral("topicGraphEmptyMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    QFont large = m_message->font();
    large.setPixelSize(16);
    m_message->setFont(large);
    empty->addWidget(m_message);
    empty->addStretch(1);
    m_stack->addWidget(m_emptyPage);

    ProviderContainer* c = &m_container;
    m_canvas = new TopicGraphCanvas(
        [c](const QString& location) { c->read(appRouterProvider)->push(location); }, this);
    m_stack->addWidget(m_canvas);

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
        m_state = State::error;
        m_errorText = topicGraphFailureText(value.errorPtr());
        retranslate();
        m_stack->setCurrentWidget(m_errorPage);
        return;
    }
    if (!m_seenFresh || !value.hasValue()) {
        if (m_state == State::loading || !m_seenFresh) {
            m_state = State::loading;
            m_stack->setCurrentWidget(m_loadingPage);
        }
        return;
    }
    if (!m_graph || *m_graph != *value.value())
        m_graph = std::make_shared<const TopicGraphData>(*value.value());
    if (m_graph->isEmpty()) {
        m_state = State::empty;
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    m_state = State::graph;
    ProviderContainer* c = &m_container;
    GraphCanvasInputs inputs;
    inputs.transformController = m_container.read(topicGraphTransformControllerProvider);
    inputs.userAdjustedTransform = m_container.read(topicGraphUserAdjustedTransformProvider)->state();
    inputs.highlighted = m_container.read(topicGraphHighlightProvider)->state();
    inputs.onUserAdjustedTransform = [c] {
        c->read(topicGraphUserAdjustedTransformProvider)->setState(true);
    };
    inputs.onGraphChanged = [c] { c->read(topicGraphUserAdjustedTransformProvider)->setState(false); };
    inputs.onHighlightChanged = [c](std::optional<QString> key) {
        c->read(topicGraphHighlightProvider)->setState(std::move(key));
    };
    inputs.onOpenCloud = m_onOpenCloud;
    inputs.onOpenList = m_onOpenList;
    m_stack->setCurrentWidget(m_canvas);
    m_canvas->setGraph(m_graph, std::move(inputs));
}

void TopicGraphView::retranslate() {
    m_message->setText(tr("No topics to display. Capture tagged notes so topics can form."));
    m_error->setText(tr("Error: ") + m_errorText);
}

void TopicGraphView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velkaris
