// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "mindmap_view.h"

#include "core/di/provider_watch.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "features/mindmap/data/mindmap_view_state_providers.h"
#include "shared/widgets/app_logo.h"
#include "shared/widgets/entry_list_sheet.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "tag_graph_view.h"

#include <QEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velkaris {

namespace {
QString mindmapFailureText(std::exception_ptr error) {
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

MindmapView::MindmapView(ProviderContainer& container, std::function<void()> onOpenCloud,
                         std::function<void()> onOpenList, QWidget* parent)
    : QWidget(parent), m_container(container), m_onOpenCloud(std::move(onOpenCloud)),
      m_onOpenList(std::move(onOpenList)) {
    setObjectName(QStringLiteral("mindmapView"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_loadingPage = new QWidget(this);
    auto* loading = new QVBoxLayout(m_loadingPage);
    m_spinner = new ProgressRing(36, 3.5, m_loadingPage);
    loading->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingPage);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("mindmapError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_stack->addWidget(m_error);

    m_emptyPage = new QWidget(this);
    auto* empty = new QVBoxLayout(m_emptyPage);
    empty->addStretch(1);
    empty->addWidget(new AppLogo(72, m_emptyPage), 0, Qt::AlignCenter);
    empty->addSpacing(12);
    m_message = new QLabel(m_emptyPage);
    m_message->setObjectName(QStringLiteral("mindmapEmptyMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    empty->addWidget(m_message);
    empty->addStretch(1);
    m_stack->addWidget(m_emptyPage);

    ProviderContainer* c = &m_container;
    m_canvas = new TagGraphView(
        [this, c](const TagGraphNodePlacement& placement) {
            showEntryListSheet(*c, this, placement.node.name, placement.color, placement.node.entries);
        },
        this);
    m_stack->addWidget(m_canvas);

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
        m_state = State::error;
        m_errorText = mindmapFailureText(value.errorPtr());
        retranslate();
        m_stack->setCurrentWidget(m_error);
        return;
    }
    if (!value.hasValue()) {
        // Only the first computation shows the spinner; later ones keep
        // the previous map on screen.
        m_state = State::loading;
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    const PreparedTagGraphPtr& graph = *value.value();
    if (!graph) {
        m_state = State::empty;
        m_stack->setCurrentWidget(m_emptyPage);
        return;
    }
    m_state = State::map;
    ProviderContainer* c = &m_container;
    GraphCanvasInputs inputs;
    inputs.transformController = m_container.read(mindmapTransformControllerProvider);
    inputs.userAdjustedTransform = m_container.read(mindmapUserAdjustedTransformProvider)->state();
    inputs.highlighted = m_container.read(mindmapHighlightProvider)->state();
    inputs.onUserAdjustedTransform = [c] { c->read(mindmapUserAdjustedTransformProvider)->setState(true); };
    inputs.onGraphChanged = [c] { c->read(mindmapUserAdjustedTransformProvider)->setState(false); };
    inputs.onHighlightChanged = [c](std::optional<QString> name) {
        c->read(mindmapHighlightProvider)->setState(std::move(name));
    };
    inputs.onOpenCloud = m_onOpenCloud;
    inputs.onOpenList = m_onOpenList;
    m_stack->setCurrentWidget(m_canvas);
    m_canvas->setGraph(graph, std::move(inputs));
}

void MindmapView::retranslate() {
    m_message->setText(tr("No entries to display in the mind map."));
    m_error->setText(tr("Error: ") + m_errorText);
}

void MindmapView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velkaris
