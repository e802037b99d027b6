// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "interest_pulse_view.h"

#include "core/di/provider_watch.h"
#include "core/settings/display_preferences.h"
#include "features/capture/data/private_session_unlock_notifier.h"
#include "features/home/data/home_filter_providers.h"
#include "features/interest_pulse/data/interest_pulse_window_notifier.h"
#include "features/interest_pulse/domain/interest_pulse_builder.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "features/mindmap/domain/tag_graph_data.h"
#include "interest_pulse_chart.h"
#include "interest_pulse_chip.h"
#include "shared/utils/clock.h"
#include "shared/widgets/app_logo.h"
#include "shared/widgets/entry_list_sheet.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velkaris {

namespace {
QString interestPulseFailureText(std::exception_ptr error) {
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

QString InterestPulseView::windowLabel(InterestPulseWindow window) {
    switch (window) {
    case InterestPulseWindow::lastMonth:
        return tr("Last month");
    case InterestPulseWindow::weeks12:
        return tr("12 weeks");
    case InterestPulseWindow::months6:
        return tr("6 months");
    case InterestPulseWindow::year:
        return tr("1 year");
    }
    return QString();
}

InterestPulseView::InterestPulseView(ProviderContainer& container, std::function<void()> onOpenCloud,
                                     std::function<void()> onOpenList, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("interestPulseView"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);

    m_loadingPage = new QWidget(this);
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addWidget(new ProgressRing(36, 3.5, m_loadingPage), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loadingPage);

    m_errorPage = new QWidget(this);
    auto* errorLayout = new QVBoxLayout(m_errorPage);
    m_error = new QLabel(m_errorPage);
    m_error->setObjectName(QStringLiteral("interestPulseError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setWordWrap(true);
    errorLayout->addWidget(m_error);
    m_stack->addWidget(m_errorPage);

    // Clear of the map tab's selector above and the window chips below.
    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, kTopInset, 0, 0);
    body->setSpacing(4);
    auto* chartHost = new QWidget(m_body);
    m_chartStack = new QStackedLayout(chartHost);
    m_emptyPage = new QWidget(chartHost);
    auto* empty = new QVBoxLayout(m_emptyPage);
    empty->addStretch(1);
    empty->addWidget(new AppLogo(72, m_emptyPage), 0, Qt::AlignCenter);
    empty->addSpacing(16);
    m_message = new QLabel(m_emptyPage);
    m_message->setObjectName(QStringLiteral("interestPulseEmptyMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    QFont large = m_message->font();
    large.setPixelSize(16);
    m_message->setFont(large);
    empty->addWidget(m_message);
    empty->addStretch(1);
    m_chartStack->addWidget(m_emptyPage);
    m_chart = new InterestPulseChart(std::move(onOpenCloud), std::move(onOpenList), chartHost);
    m_chartStack->addWidget(m_chart);
    body->addWidget(chartHost, 1);

    m_selector = new QWidget(m_body);
    m_selector->setObjectName(QStringLiteral("interestPulseWindows"));
    auto* selectorRow = new QHBoxLayout(m_selector);
    selectorRow->setContentsMargins(12, 0, 12, 6);
    // Four short chips, centred; the window is never narrow enough for them
    // to need a second line.
    auto* chipsHost = new QWidget(m_selector);
    auto* chips = new QHBoxLayout(chipsHost);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    ProviderContainer* c = &m_container;
    for (InterestPulseWindow w : InterestPulseWindows::all()) {
        auto* chip = new InterestPulseChip(chipsHost);
        chip->setObjectName(QStringLiteral("interestPulseChip_") + InterestPulseWindows::name(w));
        // The selected chip stores its window again too.
        connect(chip, &QAbstractButton::clicked, this,
                [c, w] { c->read(interestPulseWindowProvider)->setWindow(w); });
        chips->addWidget(chip);
        m_chips.push_back(chip);
    }
    selectorRow->addStretch(1);
    selectorRow->addWidget(chipsHost, 0);
    selectorRow->addStretch(1);
    body->addWidget(m_selector);
    m_stack->addWidget(m_body);

    connect(m_chart, &InterestPulseChart::cellTapped, this,
            [this, c](const InterestPulseRow& row, int bucket) {
                if (bucket < 0 || bucket >= row.buckets.size() || row.buckets[bucket].count < 1)
                    return;
                showEntryListSheet(*c, this, row.tag, graphPaletteColor(row.colorIndex),
                                   row.buckets[bucket].entries);
            });

    auto again = [this] { rebuild(); };
    watchProvider(container, homeFilteredEntriesProvider, this, again);
    watchProvider(container, interestPulseWindowProvider, this, again);
    watchProvider(container, graphAnimationsEnabledProvider, this, again);
    watchProvider(container, privateSessionUnlockedProvider, this, again);
    retranslate();
    rebuild();
}

InterestPulseChip* InterestPulseView::chip(InterestPulseWindow window) const {
    const qsizetype i = InterestPulseWindows::all().indexOf(window);
    return i < 0 ? nullptr : m_chips[i];
}

void InterestPulseView::rebuild() {
    const auto rows = m_container.read(homeFilteredEntriesProvider);
    const AsyncValue<EntryList>& value = rows->state();
    if (value.hasError()) {
        m_state = State::error;
        m_errorText = interestPulseFailureText(value.errorPtr());
        retranslate();
        m_stack->setCurrentWidget(m_errorPage);
        return;
    }
    if (!value.hasValue()) {
        m_state = State::loading;
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    const InterestPulseWindow window = m_container.read(interestPulseWindowProvider)->state();
    const bool animate = m_container.read(graphAnimationsEnabledProvider)->state();
    const bool unlocked = m_container.read(privateSessionUnlockedProvider)->state();
    const auto spec = InterestPulseWindows::spec(window);
    m_data = InterestPulseBuilder::build(
        *value.value(), spec.bucketCount, 8, spec.step, spec.unit,
        m_container.read(clockProvider)->now().toLocalDateTime(),
        [unlocked](const EntryWithTags& e) { return mindmap_prepared_graph::entryLabel(e, unlocked); });
    const QList<InterestPulseWindow> all = InterestPulseWindows::all();
    for (int i = 0; i < all.size(); ++i)
        m_chips[i]->setSelectedLook(all[i] == window);
    m_stack->setCurrentWidget(m_body);
    if (m_data.rows.isEmpty()) {
        m_state = State::empty;
        m_chartStack->setCurrentWidget(m_emptyPage);
        return;
    }
    m_state = State::chart;
    m_chartStack->setCurrentWidget(m_chart);
    m_chart->setData(m_data, animate);
}

void InterestPulseView::placeSelector() {
    // Narrow windows keep clear of the home screen's bottom bar.
    const QWidget* w = window();
    const int bottom = (w ? w->width() : width()) >= 840 ? 0 : kNarrowBottomBar;
    m_selector->layout()->setContentsMargins(12, 0, 12, bottom + 6);
}

void InterestPulseView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSelector();
}

void InterestPulseView::retranslate() {
    m_message->setText(tr("No entries to display in the interest pulse."));
    m_error->setText(tr("Error: ") + m_errorText);
    const QList<InterestPulseWindow> all = InterestPulseWindows::all();
    for (int i = 0; i < all.size(); ++i) {
        m_chips[i]->setText(windowLabel(all[i]));
        m_chips[i]->updateGeometry();
    }
}

void InterestPulseView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velkaris
