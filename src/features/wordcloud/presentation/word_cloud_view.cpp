// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "word_cloud_view.h"

#include "features/capture/data/private_session_unlock_notifier.h"
#include "features/home/data/home_filter_providers.h"
#include "features/home/data/home_refresh.h"
#include "features/wordcloud/data/word_cloud_color_mode_notifier.h"
#include "features/wordcloud/domain/word_cloud_builder.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/pull_to_refresh.h"
#include "word_cloud_canvas.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velkaris {

namespace word_cloud_view_detail {

QString failureOf(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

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
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_loadingPage = new QWidget(this);
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addWidget(new ProgressRing(36, 3.5, m_loadingPage), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingPage);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("wordCloudError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    m_stack->addWidget(m_error);

    m_scroll = new word_cloud_view_detail::CloudScrollArea(this);
    auto* box = new QWidget;
    box->setAutoFillBackground(false);
    auto* padded = new QVBoxLayout(box);
    padded->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    m_canvas = new WordCloudCanvas(container, box);
    padded->addWidget(m_canvas);
    m_scroll->setWidget(box);
    ProviderContainer* c = &m_container;
    m_pull = new PullToRefresh(m_scroll, [c] { return refreshHomeViews(*c); }, this);
    m_stack->addWidget(m_pull);

    m_watches = new QObject(this);
    watchProvider(container, homeFilteredEntriesProvider, m_watches, [this] { rebuild(); });
    watchProvider(container, wordCloudColorModeProvider, m_watches, [this] { rebuild(); });
    // Locking and unlocking private entries changes which texts count.
    watchProvider(container, privateSessionUnlockedProvider, m_watches, [this] { rebuild(); });
    retranslate();
    rebuild();
}

void WordCloudView::setActive(bool active) {
    if (active == m_active)
        return;
    m_active = active;
    rebuild();
}

QString WordCloudView::errorText() const { return m_error->text(); }

void WordCloudView::rebuild() {
    const AsyncValue<EntryList>& value = m_container.read(homeFilteredEntriesProvider)->state();
    if (value.hasError()) {
        m_state = State::error;
        m_failure = word_cloud_view_detail::failureOf(value.errorPtr());
        retranslate();
        m_stack->setCurrentWidget(m_error);
        return;
    }
    // A refresh keeps the cloud until the new rows arrive; a new filter
    // (a reload without a value to show) brings the spinner back.
    if (!value.showsValue()) {
        m_state = State::loading;
        m_stack->setCurrentWidget(m_loadingPage);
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
    m_stack->setCurrentWidget(m_pull);
    m_canvas->setInputs(std::move(inputs));
}

void WordCloudView::retranslate() { m_error->setText(tr("Error: ") + m_failure); }

void WordCloudView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velkaris
