// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "interest_pulse_view.h"

#include "core/di/provider_watch.h"
#include "core/settings/display_preferences.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/interest_pulse/data/interest_pulse_window_notifier.h"
#include "features/interest_pulse/domain/interest_pulse_builder.h"
#include "features/mindmap/data/mindmap_prepared_graph_provider.h"
#include "features/mindmap/domain/tag_graph_data.h"
#include "interest_pulse_chart.h"
#include "interest_pulse_chip.h"
#include "shared/utils/clock.h"
#include "shared/widgets/rebuild_when_shown.h"
#include "shared/widgets/entry_list_sheet.h"
#include "shared/widgets/graph_state_pages.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velkaris {

// There is no default case, so a compiler can warn when a new window has no label here; the return
// after the switch serves values outside the enumeration.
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

// Builds the pages, the chart and the chips before any provider is watched, because `rebuild()`
// uses all of them. The container is kept by reference and must outlive the view.
InterestPulseView::InterestPulseView(ProviderContainer& container, std::function<void()> onOpenCloud,
                                     std::function<void()> onOpenList, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("interestPulseView"));
    // The selector shows only with a chart or the empty page; then both
    // keep clear of the map tab's selector above and the chips below.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    m_pages = new GraphStatePages(QStringLiteral("interestPulse"), this);
    m_chart = new InterestPulseChart(std::move(onOpenCloud), std::move(onOpenList), m_pages);
    m_pages->setGraphPage(m_chart);
    m_layout->addWidget(m_pages, 1);

    m_selector = new QWidget(this);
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
    // `m_chips` takes the order of `InterestPulseWindows::all()`. `chip()`, `rebuild()` and
    // `retranslate()` pair the two lists by index, so the order must stay the same.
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
    m_layout->addWidget(m_selector);

    connect(m_chart, &InterestPulseChart::cellTapped, this,
            [this, c](const InterestPulseRow& row, int bucket) {
                // The bucket is checked before it is used as an index, and a bucket without
                // entries opens no sheet.
                if (bucket < 0 || bucket >= row.buckets.size() || row.buckets[bucket].count < 1)
                    return;
                showEntryListSheet(*c, this, row.tag, graphPaletteColor(row.colorIndex),
                                   row.buckets[bucket].entries);
            });

    // Out of view, the pulse is built again only when it is shown.
    m_whenShown = new RebuildWhenShown(this, [this] { rebuild(); });
    // These four providers are the ones whose changes ask for a new build. The clock is read
    // during `rebuild()` but not watched, so the passing of time alone does not move the buckets.
    auto again = [this] { m_whenShown->request(); };
    watchProvider(container, homeFilteredEntriesProvider, this, again);
    watchProvider(container, interestPulseWindowProvider, this, again);
    watchProvider(container, graphAnimationsEnabledProvider, this, again);
    watchProvider(container, privateSessionUnlockedProvider, this, again);
    // The texts come first, so the chips and the empty page already have them when `rebuild()`
    // picks the first page. That first build is called directly and does not wait for the view to
    // be shown.
    retranslate();
    rebuild();
}

QLabel* InterestPulseView::messageLabel() const { return m_pages->messageLabel(); }

QLabel* InterestPulseView::errorLabel() const { return m_pages->errorLabel(); }

// Null for a window that is not in the list.
InterestPulseChip* InterestPulseView::chip(InterestPulseWindow window) const {
    const qsizetype i = InterestPulseWindows::all().indexOf(window);
    return i < 0 ? nullptr : m_chips[i];
}

// Picks one of four states from the entries: error, loading, empty or chart. The error is tested
// first, so it wins even if an earlier value is still held. Error and loading return before the
// build, leaving `m_data` and the chips as they were.
void InterestPulseView::rebuild() {
    const auto rows = m_container.read(homeFilteredEntriesProvider);
    const AsyncValue<EntryList>& value = rows->state();
    if (value.hasError()) {
        m_state = State::error;
        m_pages->showError(value.errorPtr());
        showSelector(false);
        return;
    }
    if (!value.hasValue()) {
        m_state = State::loading;
        m_pages->showLoading();
        showSelector(false);
        return;
    }
    const InterestPulseWindow window = m_container.read(interestPulseWindowProvider)->state();
    const bool animate = m_container.read(graphAnimationsEnabledProvider)->state();
    const bool unlocked = m_container.read(privateSessionUnlockedProvider)->state();
    const auto spec = InterestPulseWindows::spec(window);
    // The time comes from the clock provider, in local time, so that a replaced clock moves the
    // whole chart. The label function carries a copy of the unlock state, which is why a change of
    // that state has to build the pulse again.
    m_data = InterestPulseBuilder::build(
        *value.value(), spec.bucketCount, 8, spec.step, spec.unit,
        m_container.read(clockProvider)->now().toLocalDateTime(),
        [unlocked](const EntryWithTags& e) { return mindmap_prepared_graph::entryLabel(e, unlocked); });
    const QList<InterestPulseWindow> all = InterestPulseWindows::all();
    // Safe to repeat on every rebuild: a chip whose state is unchanged returns at once, so only
    // the chips that lose or gain the selection start a fade.
    for (int i = 0; i < all.size(); ++i)
        m_chips[i]->setSelectedLook(all[i] == window);
    // Shown before the test for empty rows, so that another window can still be chosen when this
    // one has no entries.
    showSelector(true);
    if (m_data.rows.isEmpty()) {
        m_state = State::empty;
        m_pages->showEmpty();
        return;
    }
    m_state = State::chart;
    m_pages->showGraph();
    // Reached only with at least one row; an empty result leaves the chart with its earlier data,
    // hidden behind the empty page.
    m_chart->setData(m_data, animate);
}

// The top inset comes and goes with the selector, so the loading and error pages use the full
// height.
void InterestPulseView::showSelector(bool shown) {
    m_layout->setContentsMargins(0, shown ? kTopInset : 0, 0, 0);
    m_selector->setVisible(shown);
}

// The width of the whole window decides, not that of this view, which may be only a part of it. At
// 840 px and above the bottom margin is 6; at 839 it is `kNarrowBottomBar` + 6.
void InterestPulseView::placeSelector() {
    // Narrow windows keep clear of the home screen's bottom bar.
    const QWidget* w = window();
    const int bottom = (w ? w->width() : width()) >= 840 ? 0 : kNarrowBottomBar;
    m_selector->layout()->setContentsMargins(12, 0, 12, bottom + 6);
}

void InterestPulseView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The only place where the margins are set again, so the 6 px from the constructor hold until
    // the first resize.
    placeSelector();
}

// Runs once from the constructor and again on each language change. A chip's size hint is measured
// from its text, so a new language also changes the chip widths and the row must be laid out
// again.
void InterestPulseView::retranslate() {
    m_pages->setEmptyMessage(tr("No entries to display in the interest pulse."));
    const QList<InterestPulseWindow> all = InterestPulseWindows::all();
    for (int i = 0; i < all.size(); ++i) {
        m_chips[i]->setText(windowLabel(all[i]));
        m_chips[i]->updateGeometry();
    }
}

// Texts already fetched with `tr()` do not change by themselves, so they are set again when Qt
// announces a new language.
void InterestPulseView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velkaris
