// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "trash_screen.h"

#include "core/di/provider_watch.h"
#include "core/router/screen_registry.h"
#include "features/trash/data/trash_providers.h"
#include "features/trash/presentation/trash_entry_tile.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/scroll_anchor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace velkaris {

namespace trash_screen_detail {

// A null pointer, or an exception not derived from std::exception, gives an empty string; the
// message is then the bare error prefix.
QString errorTextOf(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QString();
}

} // namespace trash_screen_detail

TrashScreen::TrashScreen(ProviderContainer& container, QWidget* parent) : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("trashScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_back = new BackAction(container, this);
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);

    // Pages are numbered in the order they are added: 0 loading, 1 message, 2 list. rebuild()
    // picks the last two by number, so the order must stay. One label serves both the error and
    // the empty state.
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);

    m_loadingPage = new QWidget(m_stack);
    auto* loading = new QVBoxLayout(m_loadingPage);
    loading->addStretch(1);
    loading->addWidget(new ProgressRing(28, 3, m_loadingPage), 0, Qt::AlignCenter);
    loading->addStretch(1);
    m_stack->addWidget(m_loadingPage);

    m_message = new QLabel(m_stack);
    m_message->setObjectName(QStringLiteral("trashMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setContentsMargins(24, 24, 24, 24);
    m_stack->addWidget(m_message);

    auto* scroll = m_scroll = new QScrollArea(m_stack);
    scroll->setObjectName(QStringLiteral("trashScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listPage = new QWidget;
    m_listPage->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    // This layout is the note, then the tiles, then a stretch. tiles(), buildTiles() and rebuild()
    // count on it: the tile of row i sits at position i + 1.
    m_rows = new QVBoxLayout(m_listPage);
    m_rows->setContentsMargins(0, 4, 0, 24);
    m_rows->setSpacing(0);
    m_note = new QLabel(m_listPage);
    m_note->setObjectName(QStringLiteral("trashNote"));
    m_note->setWordWrap(true);
    m_note->setContentsMargins(16, 8, 16, 8);
    m_rows->addWidget(m_note);
    m_rows->addStretch(1);
    scroll->setWidget(m_listPage);
    m_stack->addWidget(scroll);

    watchProvider(container, trashedEntriesProvider, this, [this] { rebuild(); });
    // The state is still loading here, so retranslate() sets the title and the note only;
    // rebuild() then takes up what the provider already holds.
    retranslate();
    rebuild();
}

QList<TrashEntryTile*> TrashScreen::tiles() const {
    QList<TrashEntryTile*> out;
    // Skips the note and the stretch: with 3 tiles the count is 5 and i runs from 1 to 3. Rows
    // still waiting in m_pending are not included.
    for (int i = 1; i + 1 < m_rows->count(); ++i) {
        if (auto* tile = qobject_cast<TrashEntryTile*>(m_rows->itemAt(i)->widget())) out << tile;
    }
    return out;
}

// Adds up to `count` waiting rows and, while some are left, queues the next batch. A fresh list of
// 100 rows comes as 24, then 60, then 16.
void TrashScreen::buildTiles(int count) {
    const int end = std::min<int>(int(m_pending.size()), m_built + count);
    for (; m_built < end; ++m_built) {
        // Measured against the whole list rather than the batch, so the last tile of a batch
        // already has its divider before the next tile exists.
        const bool dividerFollows = m_built + 1 < int(m_pending.size());
        auto* tile = new TrashEntryTile(m_container, m_pending[size_t(m_built)], dividerFollows, m_listPage);
        m_rows->insertWidget(m_built + 1, tile);
        // Shown now rather than on a later turn, so that the column's layout
        // counts it at once.
        tile->show();
    }
    if (m_built >= int(m_pending.size())) return;
    QPointer<TrashScreen> self(this);
    const int generation = m_generation;
    // The generation is compared when the timer fires; after a rebuild it no longer matches, and
    // the new list has its own chain of batches.
    QTimer::singleShot(0, this, [self, generation] {
        if (self && self->m_generation == generation) self->buildTiles(kLaterBatch);
    });
}

// Each pass may also queue a timer; those find m_built at the end later on and add nothing.
void TrashScreen::finishBuilding() {
    while (m_built < int(m_pending.size())) buildTiles(kLaterBatch);
}

QString TrashScreen::messageText() const { return m_message->text(); }

QString TrashScreen::noteText() const { return m_note->text(); }

// Takes the tiles down, then shows the page for the provider's value. The error is tested before
// the value, so a failure shows its message even if older rows are still held.
void TrashScreen::rebuild() {
    const AsyncValue<EntryList>& value = m_container.read(trashedEntriesProvider)->state();
    // A restore or a deletion keeps the list's place: the row at the top of
    // the view stays there, or the neighbour that took its place.
    // The place is kept while the list reloads, too.
    if (m_state == State::list) {
        std::vector<ScrollAnchor::Row> shown;
        for (TrashEntryTile* tile : tiles()) shown.push_back({tile->row().entry.id, tile});
        m_place = ScrollAnchor::capture(m_scroll, shown);
    }
    // Batches still waiting belong to the list being replaced.
    ++m_generation;
    m_pending.clear();
    m_built = 0;
    // The note and the trailing stretch stay; the tiles go.
    while (m_rows->count() > 2) {
        // takeAt() hands over the layout item but does not delete its widget, so each is released
        // separately. The widget goes later, as a tile's own code may still be running.
        QLayoutItem* item = m_rows->takeAt(1);
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (value.hasError()) {
        m_place = ScrollAnchor();
        m_state = State::error;
        m_message->setText(tr("Error: ") + trash_screen_detail::errorTextOf(value.errorPtr()));
        m_stack->setCurrentWidget(m_message);
        return;
    }
    if (!value.hasValue()) {
        m_state = State::loading;
        m_stack->setCurrentWidget(m_loadingPage);
        return;
    }
    const EntryList& rows = *value.value();
    // Taken out and cleared in one step, so a kept place is used for one list only.
    const ScrollAnchor place = std::exchange(m_place, ScrollAnchor());
    if (rows.empty()) {
        m_state = State::empty;
        m_message->setText(tr("No entries in the trash."));
        m_stack->setCurrentIndex(1);
        return;
    }
    m_state = State::list;
    // The rows that fill a window come at once, the rest a batch per turn of
    // the event loop, so a long trash opens without a wait.
    m_pending = rows;
    std::vector<qint64> keys;
    keys.reserve(rows.size());
    for (const EntryWithTags& row : rows) keys.push_back(row.entry.id);
    const int anchorRow = place.indexIn(keys);
    // The anchor row must exist before the view can scroll to it, with further rows below to fill
    // the window: an anchor at row 100 builds 124 rows, and no anchor, a negative index, builds
    // 24.
    buildTiles(std::max(kFirstBatch, anchorRow + kFirstBatch));
    m_stack->setCurrentIndex(2);
    if (anchorRow >= 0) place.restore(m_scroll, m_rows->itemAt(anchorRow + 1)->widget());
}

void TrashScreen::retranslate() {
    m_title->setTitle(tr("Trash"));
    m_note->setText(tr("Entries are kept for 30 days, then permanently deleted. The TRASH tag syncs across devices."));
    const KitColorScheme& scheme = KitColorScheme::of(this);
    QPalette pal = m_note->palette();
    pal.setColor(QPalette::WindowText, scheme.onSurfaceVariant());
    m_note->setPalette(pal);
    m_note->setFont(kitFont(KitTextRole::bodySmall, font()));
    if (m_state == State::empty) m_message->setText(tr("No entries in the trash."));
    // The error's own text is not stored, so rebuild() reads it again from the provider. It does
    // not call retranslate(), so the two cannot loop.
    if (m_state == State::error) rebuild();
}

void TrashScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

void TrashScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) retranslate();
}

namespace trash_screen_detail {
// An object at namespace scope, so the route is registered during static initialisation without a
// call from elsewhere. The screen is made without a parent, and whoever asks for it has to take
// ownership.
const ScreenRegistry::Registration kTrashRoute{
    "trash", [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new TrashScreen(container); }};
} // namespace trash_screen_detail

} // namespace velkaris
