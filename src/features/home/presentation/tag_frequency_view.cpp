// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "tag_frequency_view.h"

#include "core/di/provider_watch.h"
#include "core/settings/display_preferences.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "shared/utils/contrast_ink.h"
#include "shared/private_entry/private_entry_labels.h"
#include "core/entry_filter/home_filter_providers.h"
#include "core/refresh/home_refresh.h"
#include "core/tags/tag_utils.h"
#include "features/home/data/tag_chart_layout_notifier.h"
#include "features/home/domain/tag_age_palette.h"
#include "features/home/domain/tag_treemap_layout.h"
#include "features/home/presentation/tag_age_legend.h"
#include "features/home/presentation/tag_treemap_view.h"
#include "shared/widgets/rebuild_when_shown.h"
#include "shared/widgets/entry_list_sheet.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/pull_to_refresh.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velkaris {

namespace tag_frequency_detail {

// One bar: the track, the bar from the left in its age parts, the tag over
// it and the total at the right.
class TagStackedRow : public QWidget {
public:
    // Breakdown, scale and selection are fixed for the life of a row; rebuild makes new rows when
    // they change, and only the progress is set later. `largest` is the total that fills the whole
    // track.
    TagStackedRow(TagAgeBreakdown breakdown, int largest, bool selected, std::function<void()> tap,
                  QWidget* parent)
        : QWidget(parent), m_b(std::move(breakdown)), m_largest(largest), m_selected(selected),
          m_tap(std::move(tap)) {
        // The 4 extra pixels leave 2 above and 2 below the track, which paintEvent starts at y =
        // 2.
        setFixedHeight(TagFrequencyView::kTrackHeight + 4);
        setCursor(Qt::PointingHandCursor);
    }
    const QString& tag() const { return m_b.tag; }
    void setProgress(double p) {
        m_progress = p;
        update();
    }

protected:
    // Paints from back to front: selection tint, bare track, coloured parts, tag name, total. The
    // name is drawn once for each stretch of background, each time clipped to that stretch, so its
    // ink can change in the middle of a letter.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KitColorScheme& scheme = KitColorScheme::of(this);
        if (m_selected)
            p.fillRect(rect(), withOpacity(scheme.primaryContainer, 0.14));
        const double totalColumn = 28;
        // In a row 300 wide the track runs from 4 to 264 and the total's column starts at 268,
        // which leaves a gap of 4.
        const QRectF track(4, 2, width() - totalColumn - 12, TagFrequencyView::kTrackHeight);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(scheme.onSurface, 0.06));
        p.drawRoundedRect(track, 4, 4);
        const double barWidth =
            track.width() * TagFrequencyView::barShare(m_b.total(), m_largest, m_progress);
        const TagAgePalette palette = TagAgePalette::standard();
        // Parts in age order, shares rounded to thousandths, each at least one.
        std::vector<std::pair<TagAgeBucket, double>> parts;
        double sum = 0;
        for (TagAgeBucket b :
             {TagAgeBucket::rest, TagAgeBucket::month, TagAgeBucket::week, TagAgeBucket::today}) {
            // Empty buckets get no part, so the minimum share below cannot give them a sliver. The
            // test on the total also guards the division.
            if (m_b.count(b) == 0 || m_b.total() == 0)
                continue;
            // With 1 of 3000 entries the rounded share would be 0, so it is raised to 0.001 and
            // the part stays in the list.
            const double share = std::max(0.001, std::round(1000.0 * m_b.count(b) / m_b.total()) / 1000.0);
            parts.push_back({b, share});
            sum += share;
        }
        // The clip is limited to this save and restore pair, because the name must later run past
        // the end of the bar.
        p.save();
        p.setClipRect(QRectF(track.left(), track.top(), barWidth, track.height()));
        double x = track.left();
        for (const auto& [bucket, share] : parts) {
            // Dividing by the sum makes the parts fill the bar in spite of rounding: three equal
            // parts of 0.333 add up to 0.999, and each gets a third of the width.
            const double w = barWidth * share / sum;
            p.fillRect(QRectF(x, track.top(), w, track.height()), palette.of(bucket));
            x += w;
        }
        p.restore();
        QFont name = font();
        name.setWeight(m_selected ? QFont::Bold : QFont::DemiBold);
        const QFontMetricsF metrics(name);
        // Equals the width of nameBox below, with 6 pixels off at each side.
        const double room = track.width() - 12;
        if (metrics.horizontalAdvance(m_b.tag) > room && room > 0) {
            // Shrunk to fit the row.
            name.setPointSizeF(std::max(4.0, name.pointSizeF() * room / metrics.horizontalAdvance(m_b.tag)));
        }
        p.setFont(name);
        // The name runs over the bar's coloured parts and the bare track:
        // each stretch gets the ink that reads best on what lies under it.
        const QRectF nameBox = track.adjusted(6, 0, -6, 0);
        // Walks the parts a second time with the same width formula as the fill above. The two
        // must stay alike, or the ink would change beside the colour borders.
        double from = track.left();
        for (const auto& [bucket, share] : parts) {
            const double w = barWidth * share / sum;
            p.save();
            p.setClipRect(QRectF(from, track.top(), w, track.height()));
            p.setPen(ContrastInk::on(palette.of(bucket)));
            p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, m_b.tag);
            p.restore();
            from += w;
        }
        p.save();
        // `from` now stands at the end of the bar, so this covers the bare rest of the track. With
        // no parts it covers the whole track.
        p.setClipRect(QRectF(from, track.top(), track.right() - from, track.height()));
        p.setPen(scheme.onSurface);
        p.drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, m_b.tag);
        p.restore();
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        p.setPen(m_selected ? scheme.primary : scheme.onSurface);
        p.drawText(QRectF(width() - totalColumn - 4, 0, totalColumn, height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(m_b.total()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Letting go outside the row calls off the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_tap)
            m_tap();
    }

private:
    TagAgeBreakdown m_b;
    int m_largest;
    bool m_selected;
    std::function<void()> m_tap;
    double m_progress = 1;
};

// Rethrowing is the way to reach the exception behind the pointer. A null pointer, or an exception
// not derived from std::exception, ends in "unknown".
QString describeTagFailure(std::exception_ptr error) {
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown");
}

// The scroll area takes ownership of the content but is itself returned without a parent, so the
// caller has to pass it on.
QScrollArea* chartScroll(QWidget* content, bool resizable) {
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(resizable);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

} // namespace tag_frequency_detail

namespace tfd = tag_frequency_detail;

TagFrequencyView::TagFrequencyView(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("tagFrequencyView"));
    // Being single shot with no delay, the timer merges several changes within one pass of the
    // event loop into one rebuild.
    m_rebuild.setSingleShot(true);
    m_rebuild.setInterval(0);
    // Out of view, the charts are built again only when they are shown.
    m_whenShown = new RebuildWhenShown(this, [this] { rebuild(); });
    // Rebuilds asked for through the timer pass through m_whenShown; direct calls of rebuild do
    // not wait for the view to be shown.
    connect(&m_rebuild, &QTimer::timeout, this, [this] { m_whenShown->request(); });
    m_reveal.setStartValue(0.0);
    m_reveal.setEndValue(1.0);
    m_reveal.setDuration(kRevealMs);
    m_reveal.setEasingCurve(QEasingCurve::OutCubic);
    // The handler uses m_treemap and m_rows, which are created further down. That holds because
    // the animation is first started by the rebuild at the end of the constructor.
    connect(&m_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_progress = v.toDouble();
        m_treemap->setProgress(m_progress);
        // The cast relies on rebuild giving the name "tagBar" to TagStackedRow objects alone; no
        // other direct child of m_rows may carry it.
        for (auto* row : m_rows->findChildren<QWidget*>(QStringLiteral("tagBar"), Qt::FindDirectChildrenOnly))
            static_cast<tfd::TagStackedRow*>(row)->setProgress(m_progress);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 8);
    column->setSpacing(6);
    // The callbacks below keep this pointer, so the container has to outlive them.
    ProviderContainer* c = &m_container;
    // A press only writes the provider. The watch on tagChartLayoutProvider then starts the timer,
    // and the rebuild that follows moves the legend's highlight with setChartLayout.
    m_legend = new TagAgeLegend(
        TagAgePalette::standard(), [c](TagChartLayout layout) { c->read(tagChartLayoutProvider)->setLayout(layout); },
        this);
    column->addWidget(m_legend);
    m_caption = new QLabel(this);
    m_caption->setObjectName(QStringLiteral("tagChartCaption"));
    QFont captionFont = kitFont(KitTextRole::bodyMedium, font());
    captionFont.setWeight(QFont::DemiBold);
    m_caption->setFont(captionFont);
    column->addWidget(m_caption);

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    m_loading = new QWidget(body);
    auto* loading = new QVBoxLayout(m_loading);
    loading->addWidget(new ProgressRing(28, 3, m_loading), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);
    m_message = new QLabel(body);
    m_message->setObjectName(QStringLiteral("tagChartMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_stack->addWidget(m_message);

    m_rows = new QWidget;
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(0, 0, 0, 8);
    m_rowLayout->setSpacing(4);
    m_fold = new QPushButton(m_rows);
    m_fold->setObjectName(QStringLiteral("tagBarsFold"));
    m_fold->setFlat(true);
    m_fold->setCursor(Qt::PointingHandCursor);
    connect(m_fold, &QPushButton::clicked, this, [this] {
        m_expanded = !m_expanded;
        rebuild();
    });
    // The fold button and the stretch after it stay the last two items of this layout. rebuild
    // counts on this when it clears the rows and inserts new ones from index 0.
    m_rowLayout->addWidget(m_fold, 0, Qt::AlignLeft);
    m_rowLayout->addStretch(1);
    auto refresh = [c] { return refreshHomeViews(*c); };
    m_barsPull = new PullToRefresh(tfd::chartScroll(m_rows, true), refresh, body);
    m_stack->addWidget(m_barsPull);
    m_treemap = new TagTreemapView([this](const TagAgeBreakdown& b) { selectTag(b); });
    m_treemapPull = new PullToRefresh(tfd::chartScroll(m_treemap, true), refresh, body);
    m_stack->addWidget(m_treemapPull);
    column->addWidget(body, 1);

    auto later = [this] { m_rebuild.start(); };
    watchProvider(container, homeFilteredEntriesProvider, this, later);
    watchProvider(container, tagChartLayoutProvider, this, [this] {
        // Another chart is shown for the first time: it reveals again.
        m_revealed = false;
        m_rebuild.start();
    });
    watchProvider(container, graphAnimationsEnabledProvider, this, later);
    watchProvider(container, privateSessionUnlockedProvider, this, later);
    // Called directly, so that the stack shows the right page from the start.
    rebuild();
}

// A total of 5 against a largest of 20 gives 0.25, and at progress 0.5 a share of 0.125. The
// result stays within 0 and 1 for totals that are not negative, and a largest of 0 gives 0 instead
// of a division by zero.
double TagFrequencyView::barShare(int total, int largest, double progress) {
    if (largest <= 0)
        return 0;
    return std::min(1.0, double(total) / largest) * std::clamp(progress, 0.0, 1.0);
}

QToolButton* TagFrequencyView::barsToggle() const { return m_legend->barsToggle(); }

QToolButton* TagFrequencyView::treemapToggle() const { return m_legend->treemapToggle(); }

void TagFrequencyView::rebuildNow() {
    // A waiting timer would otherwise repeat the same work right afterwards.
    m_rebuild.stop();
    rebuild();
}

// Plays the reveal once, until a change of the layout provider clears m_revealed; rebuilds for new
// entries or a selection keep the present progress. It has to run before the charts are filled, as
// they take over m_progress.
void TagFrequencyView::startReveal() {
    if (m_revealed)
        return;
    m_revealed = true;
    if (!m_container.read(graphAnimationsEnabledProvider)->state()) {
        // With animations off the charts are given their final size at once.
        m_progress = 1;
        return;
    }
    // Set before the rows are made, so that new bars begin empty instead of flashing at full
    // width.
    m_progress = 0;
    m_reveal.stop();
    m_reveal.start();
}

// Ends in one of four states: error, loading, empty or chart. Each branch sets m_state and the
// matching page of the stack together; resizeEvent and showEvent later go by m_state to decide on
// the caption.
void TagFrequencyView::rebuild() {
    const auto entries = m_container.read(homeFilteredEntriesProvider)->state();
    // An error reaches the screen only when there is no value to show.
    if (!entries.showsValue()) {
        if (entries.hasError()) {
            m_state = State::error;
            m_message->setText(tr("Error: %1").arg(tfd::describeTagFailure(entries.errorPtr())));
            m_stack->setCurrentWidget(m_message);
        } else {
            m_state = State::loading;
            m_stack->setCurrentWidget(m_loading);
        }
        m_caption->hide();
        return;
    }
    // Ages are reckoned from the moment of this rebuild, so an entry changes its bucket only when
    // the view is built again.
    const auto breakdowns = TagTreemapLayout::buildTagAgeBreakdowns(*entries.value(), Instant::systemNow(),
                                                                    QTimeZone::systemTimeZone());
    if (breakdowns.empty()) {
        m_state = State::empty;
        m_message->setText(tr("No tags available yet."));
        m_stack->setCurrentWidget(m_message);
        m_caption->hide();
        return;
    }
    m_state = State::chart;
    const bool treemap = m_container.read(tagChartLayoutProvider)->state() == TagChartLayout::treemap;
    // Only the treemap merges rare tags into one; the bars keep them all and rely on the fold
    // button to shorten the list.
    const auto shown =
        treemap ? TagTreemapLayout::collapseRareTagsForTreemap(breakdowns, tr("Other")) : breakdowns;
    // The stored selection stays: it is shown again when its tag comes back.
    m_shownSelected = shown.front().tag;
    // The first tag stands in when the selected one is absent. If "work" is selected and a filter
    // removes it, the caption names the first tag, while m_selected still holds "work" for the
    // next rebuild.
    if (m_selected)
        for (const auto& b : shown)
            if (b.tag == *m_selected)
                m_shownSelected = b.tag;
    m_caption->setText(tr("Entries for %1").arg(m_shownSelected));
    // The window's width counts here, not that of the view; resizeEvent and showEvent repeat the
    // same test.
    m_caption->setVisible(window()->width() >= kCaptionFrom);
    m_legend->setChartLayout(treemap ? TagChartLayout::treemap : TagChartLayout::bars);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    // Must come before both uses of m_progress below, which may be reset to 0 or 1 here.
    startReveal();

    if (treemap) {
        m_treemap->setBreakdowns(shown, m_shownSelected);
        m_treemap->setProgress(m_progress);
        m_stack->setCurrentWidget(m_treemapPull);
        return;
    }
    // Bars: rebuilt rows between the top and the fold button.
    while (m_rowLayout->count() > 2) {
        QLayoutItem* item = m_rowLayout->takeAt(0);
        if (QWidget* w = item->widget()) {
            // deleteLater leaves the old row alive for a while, so it is hidden at once to keep it
            // from showing among the new ones.
            w->hide();
            // A tap on a row leads through selectTag back to this loop while that row is still
            // handling its mouse event. Deferred deletion keeps the row, its callback and the
            // captured breakdown alive until then.
            w->deleteLater();
        }
        delete item;
    }
    const int all = int(shown.size());
    const int count = all > kFoldedRows && !m_expanded ? kFoldedRows : all;
    // The first tag's total is the scale, so its bar fills the track; barShare cuts any larger
    // total to full width.
    const int largest = shown.front().total();
    for (int i = 0; i < count; ++i) {
        // A copy, because the tap callback keeps it after `shown` is gone.
        const TagAgeBreakdown b = shown[size_t(i)];
        auto* row = new tfd::TagStackedRow(
            b, largest, b.tag == m_shownSelected, [this, b] { selectTag(b); }, m_rows);
        row->setObjectName(QStringLiteral("tagBar"));
        row->setProgress(m_progress);
        // Index i puts the row after the earlier ones and still ahead of the fold button and the
        // stretch.
        m_rowLayout->insertWidget(i, row);
    }
    m_fold->setVisible(all > kFoldedRows);
    if (all > kFoldedRows) {
        m_fold->setText(m_expanded ? tr("Show fewer tags")
                                   : tr("Show more tags (%1/%2)").arg(count).arg(all));
        m_fold->setIcon(FontIcon::icon(m_expanded ? u"expand_less" : u"expand_more", scheme.primary));
    }
    m_stack->setCurrentWidget(m_barsPull);
}

void TagFrequencyView::selectTag(const TagAgeBreakdown& breakdown) {
    m_selected = breakdown.tag;
    // Runs before the sheet opens, so highlight and caption already name the chosen tag behind it.
    rebuild();
    // Locked private entries are listed by their private label, as on the
    // tag map; every other entry by its own label. Opening a private one
    // still asks for the PIN.
    const bool unlocked = m_container.read(privateSessionUnlockedProvider)->isUnlocked();
    const auto refs = breakdown.toEntryRefs([unlocked](const EntryWithTags& e) {
        if (!unlocked && PrivateTag::isPrivate(e.tags))
            return PrivateEntryLabels::preview(e.entry.content, e.tags, e.entry.title, false);
        return TagAgeBreakdown::entryLabel(e);
    });
    showEntryListSheet(m_container, this, breakdown.isOther ? tr("Other") : breakdown.tag,
                       QColor(0xF2, 0xC4, 0x5A), QList<TagEntryRef>(refs.begin(), refs.end()));
}

QString TagFrequencyView::messageText() const {
    return m_message->text();
}

// Reads the layout, not the children of m_rows, so rows waiting for deletion are left out. The
// cast yields null for the fold button and for the stretch, which has no widget.
QStringList TagFrequencyView::barTags() const {
    QStringList out;
    for (int i = 0; i < m_rowLayout->count(); ++i)
        if (auto* row = dynamic_cast<tfd::TagStackedRow*>(m_rowLayout->itemAt(i)->widget()))
            out << row->tag();
    return out;
}

QString TagFrequencyView::foldText() const {
    // isVisibleTo gives the button's own state even while the page or the whole view is hidden,
    // when isVisible would be false.
    return m_fold->isVisibleTo(m_rows) ? m_fold->text() : QString();
}

QString TagFrequencyView::caption() const {
    return m_caption->text();
}

bool TagFrequencyView::captionShown() const {
    return m_caption->isVisibleTo(this);
}

void TagFrequencyView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The other states have hidden the caption, and a resize must not bring it back.
    if (m_state == State::chart)
        m_caption->setVisible(window()->width() >= kCaptionFrom);
}

void TagFrequencyView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The width may have been tested before the view sat in its final window, so the test is
    // repeated on showing.
    m_caption->setVisible(m_state == State::chart && window()->width() >= kCaptionFrom);
}

void TagFrequencyView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The caption, messages and fold text are translated inside rebuild; the legend handles
        // its own language change.
        m_rebuild.start();
    } else if (event->type() == QEvent::PaletteChange) {
        // The fold icon is made with a fixed colour in rebuild, so a new palette needs another
        // run.
        m_rebuild.start();
    }
}

} // namespace velkaris
