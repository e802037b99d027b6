/*
 * Keeps a loading, an error and an empty page and the graph's canvas in one stacked layout, of
 * which one is visible at a time. The constructor builds the first three, and `setCanvas` adds the
 * canvas later. Each show method records the state and then switches the page; `showGraph` also
 * ties the canvas's callbacks to the view-state providers. The label texts come from pure virtual
 * methods, so the constructor leaves them blank until the derived class calls `retranslate`.
 */
#include "graph_state_pages.h"

#include "shared/widgets/app_logo.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velkaris {

namespace {
// An exception's text can only be reached by throwing it again. A null pointer and anything not
// derived from `std::exception` both end at "unknown".
QString graphFailureText(std::exception_ptr error) {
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

GraphStatePages::GraphStatePages(ProviderContainer& container, const QString& name,
                                 std::function<void()> onOpenCloud, std::function<void()> onOpenList,
                                 QWidget* parent)
    : QWidget(parent), m_container(container), m_onOpenCloud(std::move(onOpenCloud)),
      m_onOpenList(std::move(onOpenList)) {
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_loadingPage = new QWidget(this);
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addWidget(new ProgressRing(36, 3.5, m_loadingPage), 0, Qt::AlignCenter);
    // The first page added to a stacked layout becomes the current one, which agrees with
    // `m_state` starting as loading.
    m_stack->addWidget(m_loadingPage);

    m_errorPage = new QWidget(this);
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->setContentsMargins(24, 24, 24, 24);
    m_error = new QLabel(m_errorPage);
    m_error->setObjectName(name + QStringLiteral("Error"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    errorLayout->addWidget(m_error);
    m_stack->addWidget(m_errorPage);

    // The logo, 16 below it the message in the large body size, the whole
    // padded 24 and centred.
    m_emptyPage = new QWidget(this);
    auto* empty = new QVBoxLayout(m_emptyPage);
    empty->setContentsMargins(24, 24, 24, 24);
    empty->addStretch(1);
    empty->addWidget(new AppLogo(72, m_emptyPage), 0, Qt::AlignCenter);
    empty->addSpacing(16);
    m_message = new QLabel(m_emptyPage);
    m_message->setObjectName(name + QStringLiteral("EmptyMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    QFont large = m_message->font();
    large.setPixelSize(16);
    m_message->setFont(large);
    empty->addWidget(m_message);
    empty->addStretch(1);
    m_stack->addWidget(m_emptyPage);
}

// Adding the canvas makes it a child of this widget but leaves the current page as it is;
// `showGraph` brings it up.
void GraphStatePages::setCanvas(GraphCanvas* canvas) {
    m_canvas = canvas;
    m_stack->addWidget(canvas);
}

void GraphStatePages::showLoading() {
    m_state = State::loading;
    m_stack->setCurrentWidget(m_loadingPage);
}

// The bare failure text is kept, not the finished sentence, so that a language change can build
// the sentence again. The label is filled before the page is switched, so an older failure never
// shows.
void GraphStatePages::showError(std::exception_ptr error) {
    m_state = State::error;
    m_failure = graphFailureText(error);
    retranslate();
    m_stack->setCurrentWidget(m_errorPage);
}

// Shows the message as the last `retranslate` set it; the text is not asked for again here.
void GraphStatePages::showEmpty() {
    m_state = State::empty;
    m_stack->setCurrentWidget(m_emptyPage);
}

// The callbacks hold the container's address and refer to the providers themselves, not to the
// `providers` struct. The struct may therefore be a temporary, while the container and the
// providers must outlive every use of the returned inputs.
GraphCanvasInputs GraphStatePages::showGraph(const ViewStateProviders& providers) {
    m_state = State::graph;
    ProviderContainer* c = &m_container;
    GraphCanvasInputs inputs;
    inputs.transformController = m_container.read(providers.transform);
    inputs.userAdjustedTransform = m_container.read(providers.userAdjusted)->state();
    inputs.highlighted = m_container.read(providers.highlight)->state();
    const auto& adjusted = providers.userAdjusted;
    const auto& highlight = providers.highlight;
    // A move by the user sets the flag and a changed graph clears it. The notifier is looked up at
    // each call instead of being held.
    inputs.onUserAdjustedTransform = [c, &adjusted] { c->read(adjusted)->setState(true); };
    inputs.onGraphChanged = [c, &adjusted] { c->read(adjusted)->setState(false); };
    inputs.onHighlightChanged = [c, &highlight](std::optional<QString> key) {
        c->read(highlight)->setState(std::move(key));
    };
    inputs.onOpenCloud = m_onOpenCloud;
    inputs.onOpenList = m_onOpenList;
    // Before `setCanvas` there is no page to switch to, but the state and the inputs are still
    // set.
    if (m_canvas)
        m_stack->setCurrentWidget(m_canvas);
    return inputs;
}

// Sets both labels whichever page is showing, so a hidden page is in the right language when its
// turn comes. `m_failure` is empty until the first error.
void GraphStatePages::retranslate() {
    m_message->setText(emptyText());
    m_error->setText(errorText(m_failure));
}

void GraphStatePages::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velkaris
