// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "graph_state_pages.h"

#include "core/debug/secret_redaction.h"
#include "shared/widgets/app_logo.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velkaris {

// Builds the loading, error and empty pages up front. The spinner's page is added first and a
// stacked layout makes its first widget current, which agrees with the initial `loading` state.
GraphStatePages::GraphStatePages(const QString& name, QWidget* parent) : QWidget(parent) {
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
    // This stretch and the equal one at the end share the spare height, keeping the logo and
    // message together in the middle.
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
    retranslate();
}

// Must be called before `showGraph`, as the page is not created here. Adding it does not switch to
// it, so the current page stays visible.
void GraphStatePages::setGraphPage(QWidget* page) {
    m_graphPage = page;
    m_stack->addWidget(page);
}

void GraphStatePages::setEmptyMessage(const QString& text) { m_message->setText(text); }

// The state is recorded even when there is no page to show. If the graph is asked for before its
// page is set, `state()` says `graph` while the previous page stays visible, and setting the page
// later does not switch by itself.
void GraphStatePages::switchTo(State state, QWidget* page) {
    m_state = state;
    if (page)
        m_stack->setCurrentWidget(page);
}

void GraphStatePages::showLoading() { switchTo(State::loading, m_loadingPage); }

// The failure's text is kept apart from the label, so the label can be rebuilt in another
// language. The label is filled before the switch, so an earlier failure does not show up first.
void GraphStatePages::showError(const std::exception_ptr& error) {
    // A failure without a text of its own reads "unknown".
    m_failure = errorText(error, QStringLiteral("unknown"));
    retranslate();
    switchTo(State::error, m_errorPage);
}

// Shows whatever text `setEmptyMessage` last set; until then the label is blank.
void GraphStatePages::showEmpty() { switchTo(State::empty, m_emptyPage); }

void GraphStatePages::showGraph() { switchTo(State::graph, m_graphPage); }

// Joins the translated prefix to the stored failure, which is itself not translated. Before the
// first failure this leaves the bare prefix on a page that is not shown.
void GraphStatePages::retranslate() { m_error->setText(tr("Error: ") + m_failure); }

// A language change renews only the error label. The empty page's message came from the owner as
// finished text, so the owner has to set it again.
void GraphStatePages::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velkaris
