// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "interest_graph_view.h"

#include "core/di/provider_watch.h"
#include "features/capture/data/private_session_unlock_notifier.h"
#include "features/home/data/home_filter_providers.h"
#include "features/interest_graph/data/interest_graph_view_state_providers.h"
#include "features/interest_graph/domain/interest_graph_builder.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "features/mindmap/domain/tag_graph_data.h"
#include "interest_graph_canvas.h"
#include "shared/utils/clock.h"
#include "shared/widgets/app_logo.h"
#include "shared/widgets/entry_list_sheet.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velkaris {

namespace {
QString interestFailureText(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}
} // namespace

InterestGraphView::InterestGraphView(ProviderContainer& container, std::function<void()> onOpenCloud,
                                     std::function<void()> onOpenList, QWidget* parent)
    : QWidget(parent), m_container(container), m_onOpenCloud(std::move(onOpenCloud)),
      m_onOpenList(std::move(onOpenList)) {
    setObjectName(QStringLiteral("interestGraphView"));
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
    m_error->setObjectName(QStringLiteral("interestGraphError"));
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
    m_message->setObjectName(QStringLiteral("interestGraphEmptyMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    QFont large = m_message->font();
    large.setPixelSize(16);
    m_message->setFont(large);
    empty->addWidget(m_message);
    empty->addStretch(1);
    m_stack->addWidget(m_emptyPage);

    ProviderContainer* c = &m_container;
    m_canvas = new InterestGraphCanvas(
        [this, c](const InterestGraphNode& node) {
            showEntryListSheet(*c, this, node.tag, graphPaletteColor(node.colorIndex), node.entries);
        },
        this);
    m_stack->addWidget(m_canvas);

    auto stale = [this] {
        m_graphStale = true;
        rebuild();
    };
    watchProvider(container, homeFilteredEntriesProvider, this, stale);
    watchProvider(container, privateSessionUnlockedProvider, this, stale);
    watchProvider(container, interestGraphHighlightProvider, this, [this] { rebuild(); });
    watchProvider(container, interestGraphUserAdjustedTransformProvider, this, [this] { rebuild(); });
    retranslate();
    rebuild();
}

void InterestGraphView::rebuild() {
    const auto rows = m_container.read(homeFilteredEntriesProvider);
    const AsyncValue<EntryList>& value = rows->state();
    if (value.hasError()) {
        m_state = State::error;
        m_errorText = interestFailureText(value.errorPtr());
        retranslate();
        m_stack->setCurrentWidget(m_errorPage);
        return;
    }
    if (!value.hasValue()) {
        // Only until the first list arrives; reloads keep the last graph.
        m_state = State::loading;
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    const QDate today = m_container.read(clockProvider)->now().toLocalDateTime().date();
    if (m_graphStale || !m_graph || today != m_builtOn) {
        const bool unlocked = m_container.read(privateSessionUnlockedProvider)->state();
        m_graph = std::make_shared<const InterestGraphData>(InterestGraphBuilder::build(
            *value.value(), 8, m_container.read(clockProvider)->now().toLocalDateTime(),
            [unlocked](const EntryWithTags& e) { return mindmap_prepared_graph::entryLabel(e, unlocked); }));
        m_graphStale = false;
        m_builtOn = today;
    }
    if (m_graph->isEmpty()) {
        m_state = State::empty;
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    m_state = State::graph;
    ProviderContainer* c = &m_container;
    GraphCanvasInputs inputs;
    inputs.transformController = m_container.read(interestGraphTransformControllerProvider);
    inputs.userAdjustedTransform = m_container.read(interestGraphUserAdjustedTransformProvider)->state();
    inputs.highlighted = m_container.read(interestGraphHighlightProvider)->state();
    inputs.onUserAdjustedTransform = [c] {
        c->read(interestGraphUserAdjustedTransformProvider)->setState(true);
    };
    inputs.onGraphChanged = [c] { c->read(interestGraphUserAdjustedTransformProvider)->setState(false); };
    inputs.onHighlightChanged = [c](std::optional<QString> tag) {
        c->read(interestGraphHighlightProvider)->setState(std::move(tag));
    };
    inputs.onOpenCloud = m_onOpenCloud;
    inputs.onOpenList = m_onOpenList;
    m_stack->setCurrentWidget(m_canvas);
    m_canvas->setGraph(m_graph, std::move(inputs));
}

void InterestGraphView::retranslate() {
    m_message->setText(tr("No entries to display in the interest graph."));
    m_error->setText(tr("Error: ") + m_errorText);
}

void InterestGraphView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velkaris
