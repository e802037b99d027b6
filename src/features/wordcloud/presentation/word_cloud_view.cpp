// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "word_cloud_view.h"

#include "core/private_session/private_session_unlock_notifier.h"
#include "core/entry_filter/home_filter_providers.h"
#include "core/refresh/home_refresh.h"
#include "features/wordcloud/data/word_cloud_color_mode_notifier.h"
#include "features/wordcloud/domain/word_cloud_builder.h"
#include "shared/widgets/graph_state_pages.h"
#include "shared/widgets/pull_to_refresh.h"
#include "shared/widgets/rebuild_when_shown.h"
#include "word_cloud_canvas.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velkaris {

namespace word_cloud_view_detail {

// Scrolls vertically, always (so the page can be pulled), yet its content
// is exactly as large as the visible area.
class CloudScrollArea : public QScrollArea {
public:
    explicit CloudScrollArea(QWidget* parent = nullptr) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        viewport()->setAutoFillBackground(false);
    }
};

} // namespace word_cloud_view_detail

WordCloudView::WordCloudView(ProviderContainer& container, bool isActive, QWidget* parent)
    : QWidget(parent), m_container(container), m_active(isActive) {
    setObjectName(QStringLiteral("wordCloudView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The canvas draws the cloud's own empty state.
    m_pages = new GraphStatePages(QStringLiteral("wordCloud"), this);
    layout->addWidget(m_pages);

    m_scroll = new word_cloud_view_detail::CloudScrollArea(m_pages);
    auto* box = new QWidget;
    box->setAutoFillBackground(false);
    auto* padded = new QVBoxLayout(box);
    padded->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_canvas = new WordCloudCanvas(container, box);
    padded->addWidget(m_canvas);
    m_scroll->setWidget(box);
    ProviderContainer* c = &m_container;
    m_pull = new PullToRefresh(m_scroll, [c] { return refreshHomeViews(*c); }, m_pages);
    m_pages->setGraphPage(m_pull);

    m_watches = new QObject(this);
    // Out of view, the cloud is built again only when it is shown.
    m_whenShown = new RebuildWhenShown(this, [this] { rebuild(); });
    auto again = [this] { m_whenShown->request(); };
    watchProvider(container, homeFilteredEntriesProvider, m_watches, again);
    watchProvider(container, wordCloudColorModeProvider, m_watches, again);
    // Locking and unlocking private entries changes which texts count.
    watchProvider(container, privateSessionUnlockedProvider, m_watches, again);
    rebuild();
}

void WordCloudView::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    m_whenShown->request();
}

QString WordCloudView::errorText() const { return m_pages->errorLabel()->text(); }

void WordCloudView::rebuild() {
    const AsyncValue<EntryList>& value = m_container.read(homeFilteredEntriesProvider)->state();
    if (value.hasError()) {
        m_state = State::error;
        m_pages->showError(value.errorPtr());
        return;
    }
    // A refresh keeps the cloud until the new rows arrive; a new filter
    // (a reload without a value to show) brings the spinner back.
    if (!value.showsValue()) {
        m_state = State::loading;
        m_pages->showLoading();
        return;
    }
    m_state = State::data;
    const bool unlocked = m_container.read(privateSessionUnlockedProvider)->state();
    WordCloudCanvas::Inputs inputs;
    inputs.entries = *value.value();
    inputs.words = WordCloudBuilder::build(inputs.entries, unlocked);
    inputs.colorMode = m_container.read(wordCloudColorModeProvider)->state();
    inputs.isActive = m_active;
    inputs.privateUnlocked = unlocked;
    m_pages->showGraph();
    m_canvas->setInputs(std::move(inputs));
}

} // namespace velkaris
