// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "trash_entry_tile.h"

#include "core/debug/velkaris_log.h"
#include "core/di/provider_watch.h"
#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "core/tags/tag_utils.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "core/attachments/attachment_service.h"
#include "shared/private_entry/private_entry_badge.h"
#include "shared/private_entry/private_entry_labels.h"
#include "features/trash/data/trash_actions.h"
#include "shared/utils/clock.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/entry_tag_chip.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/trashed_entry_list_style.h"
#include "shared/widgets/trashed_entry_row_shell.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace trash_entry_tile_detail {

// One line of text in an entry row style, cut with an ellipsis.
class StyledLine : public QWidget {
public:
    using StyleOf = std::function<EntryRowTextStyle(const QWidget*)>;
    // The style comes as a function of the widget, called anew for each measurement and each
    // paint, so the line follows the current palette without being handed new colours. The Ignored
    // width policy and the zero width hint keep a long text from widening the row; the text is
    // painted into whatever width is left.
    StyledLine(QString text, StyleOf styleOf, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_styleOf(std::move(styleOf)) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(lineHeight());
    }
    const QString& text() const { return m_text; }
    QSize sizeHint() const override { return {0, lineHeight()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        m_styleOf(this).paint(p, QRectF(rect()), m_text);
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        // The height is fixed, so it has to be measured again here in case the style differs under
        // the new palette.
        if (event->type() == QEvent::PaletteChange) {
            setFixedHeight(lineHeight());
            update();
        }
    }

private:
    // The taller of the font's own height and the style's line height, rounded up: a 14 px font at
    // a line height of 1.4 gives 19.6, hence 20. A font sized in points reports a pixel size of
    // -1, and then the font's own height wins.
    int lineHeight() const {
        const EntryRowTextStyle s = m_styleOf(this);
        const QFontMetrics fm(s.font);
        return std::max(fm.height(), int(std::ceil(s.font.pixelSize() * s.lineHeight)));
    }
    QString m_text;
    StyleOf m_styleOf;
};

// The icon is made with a fixed colour, so TrashEntryTile::changeEvent makes both icons again
// after a palette change. Their names and opacities appear there as well as in build(), and have
// to be changed in both places.
QToolButton* makeActionButton(const char* icon, double opacity, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setMinimumSize(36, 36);
    b->setIconSize(QSize(20, 20));
    const QColor error = KitColorScheme::of(parent).error;
    b->setIcon(FontIcon::icon(QString::fromLatin1(icon), withOpacity(error, opacity)));
    return b;
}

} // namespace trash_entry_tile_detail

namespace tetd = trash_entry_tile_detail;

// The column holds a single item, the shell that build() makes and replaces. When a divider
// follows, 8 px stay free below the shell, and paintEvent draws the line there.
TrashEntryTile::TrashEntryTile(ProviderContainer& container, EntryWithTags row, bool dividerFollows, QWidget* parent)
    : QWidget(parent), m_container(container), m_row(std::move(row)), m_dividerFollows(dividerFollows) {
    setObjectName(QStringLiteral("trashEntryTile"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, m_dividerFollows ? 8 : 0);
    column->setSpacing(0);
    // Locking or unlocking private entries changes what the row may show.
    watchProvider(container, privateSessionUnlockedProvider, this, [this] { build(); });
    build();
}

// A failed read counts as locked, so a private entry is then treated as it is before unlocking.
bool TrashEntryTile::unlocked() const {
    try {
        return m_container.read(privateSessionUnlockedProvider)->state();
    } catch (...) {
        return false;
    }
}

// The lock state decides the text first and the length is checked afterwards: 80 characters stay
// whole, 81 become the first 80 and an ellipsis.
QString TrashEntryTile::previewFor(const EntryWithTags& row, bool unlocked) {
    const QString text = PrivateEntryLabels::preview(row.entry.content, row.tags, row.entry.title, unlocked);
    return text.size() > kPreviewLength ? text.left(kPreviewLength) + QChar(0x2026) : text;
}

// Both the date and the days left come from the same trash time, which falls back on the last
// update. The date is the calendar day in the local time zone. One day has a sentence of its own,
// as the plural form would read wrongly with 1.
QString TrashEntryTile::subtitleFor(const EntryWithTags& row, Instant now) {
    const Instant trashedAt = TrashTag::effectiveTrashedAt(row.entry.metadata, row.entry.updatedAt);
    const int days = TrashTag::daysUntilPurge(trashedAt, now);
    QString remaining;
    if (days == 0) {
        remaining = tr("Scheduled for permanent deletion");
    } else if (days == 1) {
        remaining = tr("1 day remaining");
    } else {
        remaining = tr("%1 days remaining").arg(days);
    }
    const QString date = EntryDateLabels::formatDate(QLocale(), trashedAt.toLocalDateTime().date(),
                                                     EntryDateLabels::kAbbreviatedDate);
    return tr("Trashed on ") + date + QStringLiteral(" · ") + remaining;
}

// TRASH is dropped before the counting, so it takes none of the four places: TRASH, a, b, c, d, e
// gives a to d. A locked private entry gives only its privacy tag, in either spelling: TRASH,
// PRIVATE, work gives PRIVATE. The comparison ignores case, while the returned tag keeps its own
// spelling.
QStringList TrashEntryTile::shownTagsFor(const EntryWithTags& row, bool unlocked) {
    const bool onlyPrivate = PrivateTag::isPrivate(row.tags) && !unlocked;
    QStringList out;
    for (const QString& tag : row.tags) {
        const QString upper = tag.toUpper();
        if (upper == TrashTag::kTag) continue;
        if (onlyPrivate && upper != QLatin1String("PRIVATE") && upper != QLatin1String("PRIVAT")) continue;
        out << tag;
        if (out.size() == kMaxChips) break;
    }
    return out;
}

QString TrashEntryTile::previewText() const { return previewFor(m_row, unlocked()); }

QString TrashEntryTile::subtitleText() const { return subtitleFor(m_row, m_container.read(clockProvider)->now()); }

// The same day count as in the subtitle, so the urgent style goes with the text that announces the
// deletion.
bool TrashEntryTile::isUrgent() const {
    const Instant trashedAt = TrashTag::effectiveTrashedAt(m_row.entry.metadata, m_row.entry.updatedAt);
    return TrashTag::daysUntilPurge(trashedAt, m_container.read(clockProvider)->now()) == 0;
}

QStringList TrashEntryTile::shownTags() const { return shownTagsFor(m_row, unlocked()); }

// Makes the whole row from m_row and the current lock state, time and language, and puts it in
// place of the one before. The constructor, the unlock watch and a language change call it.
// Afterwards m_shell, m_restore and m_delete point to new widgets, so a button pointer fetched
// earlier must not be kept across a call.
void TrashEntryTile::build() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The old row is deleted only once control is back in the event loop, so a handler of its own
    // that is still running stays valid. It is hidden now, or it would remain visible beside the
    // new one until then.
    if (m_shell) {
        column->removeWidget(m_shell);
        m_shell->hide();
        m_shell->deleteLater();
    }
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new TrashedEntryLeadingIcon(content), 0, Qt::AlignTop);
    if (PrivateTag::isPrivate(m_row.tags)) {
        row->addSpacing(3);
        row->addWidget(new PrivateEntryBadge(14, content), 0, Qt::AlignTop);
    }
    row->addSpacing(6);
    auto* texts = new QWidget(content);
    auto* lines = new QVBoxLayout(texts);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    auto* preview = new tetd::StyledLine(previewText(), [](const QWidget* w) {
        return TrashedEntryListStyle::titleStyle(w->font(), KitColorScheme::of(w));
    }, texts);
    preview->setObjectName(QStringLiteral("trashPreview"));
    lines->addWidget(preview);
    lines->addSpacing(3);
    // Captured by value: a palette change recolours the subtitle, but only another build() looks
    // at the clock again.
    const bool urgent = isUrgent();
    auto* subtitle = new tetd::StyledLine(subtitleText(), [urgent](const QWidget* w) {
        return TrashedEntryListStyle::subtitleStyle(w->font(), KitColorScheme::of(w), urgent);
    }, texts);
    subtitle->setObjectName(QStringLiteral("trashSubtitle"));
    lines->addWidget(subtitle);
    const QStringList tags = shownTags();
    if (!tags.isEmpty()) {
        lines->addSpacing(4);
        auto* chips = new QWidget(texts);
        chips->setObjectName(QStringLiteral("trashChips"));
        auto* flow = new FlowLayout(4, 2, chips);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString& tag : tags) flow->addWidget(new EntryTagChip(tag, false, kChipFontSize, chips));
        lines->addWidget(chips);
    }
    row->addWidget(texts, 1);
    m_restore = tetd::makeActionButton("restore", 0.85, content);
    m_restore->setObjectName(QStringLiteral("trashRestore"));
    m_delete = tetd::makeActionButton("delete_forever", 1.0, content);
    m_delete->setObjectName(QStringLiteral("trashDelete"));
    row->addWidget(m_restore, 0, Qt::AlignVCenter);
    row->addWidget(m_delete, 0, Qt::AlignVCenter);
    connect(m_restore, &QToolButton::clicked, this, [this] { restore(); });
    connect(m_delete, &QToolButton::clicked, this, [this] { confirmPermanentDelete(); });

    // If the router cannot be read the pointer stays empty and a tap does nothing. The tap handler
    // holds the router weakly and the id by value, so it neither prolongs the router's life nor
    // needs the tile.
    std::weak_ptr<AppRouter> router;
    try {
        router = m_container.read(appRouterProvider);
    } catch (...) {
    }
    const std::int64_t id = m_row.entry.id;
    m_shell = new TrashedEntryRowShell(content, [router, id] {
        if (auto r = router.lock()) r->push(AppRoutes::entryView(id));
    }, QMargins(8, 2, 8, 2), QMargins(8, 6, 4, 6), this);
    column->insertWidget(0, m_shell);
    // Called without an event, this sets the icons and tooltips of the new buttons.
    changeEvent(nullptr);
}

namespace trash_entry_tile_detail {

// The arguments are taken by value because the coroutine runs on after its caller has returned.
// The shared pointer keeps the repository alive, and the QPointer turns null when the tile is
// deleted, which a rebuild of the trash list can cause during the wait. Each use of the tile after
// the wait therefore checks it first.
QCoro::Task<> runRestore(QPointer<TrashEntryTile> tile, std::shared_ptr<EntriesRepository> entries, std::int64_t id) {
    try {
        QCoro::Task<> restoring = TrashActions::restore(*entries, id);
        co_await restoring;
        if (tile) AppSnackBar::show(tile, TrashEntryTile::tr("Entry restored."));
    } catch (const std::exception& e) {
        // Not reported to the user: the row simply stays in the list.
        VelkarisLog::w(QStringLiteral("Trash"), QStringLiteral("Restore failed"), QString::fromUtf8(e.what()));
    }
    if (tile) Q_EMIT tile->actionFinished();
}

QCoro::Task<> runDelete(QPointer<TrashEntryTile> tile, ProviderContainer* container, std::int64_t id) {
    auto* dialog = new ConfirmActionDialog(TrashEntryTile::tr("Delete permanently?"),
                                           TrashEntryTile::tr("This entry and its attachments will be removed forever."),
                                           TrashEntryTile::tr("Cancel"), TrashEntryTile::tr("Delete"), true,
                                           tile->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() does not block; the answer arrives through the awaited task. The dialog's parent is
    // the window rather than the tile, so replacing the tile does not take the dialog down with
    // it.
    dialog->open();
    QCoro::Task<int> asking = awaitDialogResult(dialog);
    const int answer = co_await asking;
    // Cancelling, or losing the tile while the dialog is open, ends here: nothing is deleted and
    // actionFinished is not emitted. `container` is a plain pointer, first used past this check,
    // while the tile that refers to it still exists.
    if (answer != QDialog::Accepted || !tile) co_return;
    try {
        auto attachments = container->read(attachmentServiceProvider);
        auto entries = container->read(entriesRepositoryProvider);
        QCoro::Task<> deleting = TrashActions::deletePermanently(*attachments, *entries, id);
        co_await deleting;
        if (tile) AppSnackBar::show(tile, TrashEntryTile::tr("Entry permanently deleted."));
    } catch (const std::exception& e) {
        VelkarisLog::w(QStringLiteral("Trash"), QStringLiteral("Permanent delete failed"), QString::fromUtf8(e.what()));
    }
    if (tile) Q_EMIT tile->actionFinished();
}

} // namespace trash_entry_tile_detail

// A QCoro task starts at once and runs to its end without its handle, so the returned one can be
// dropped. The outcome shows through the snack bar, the log and actionFinished.
void TrashEntryTile::restore() {
    tetd::runRestore(QPointer<TrashEntryTile>(this), m_container.read(entriesRepositoryProvider), m_row.entry.id);
}

void TrashEntryTile::confirmPermanentDelete() {
    tetd::runDelete(QPointer<TrashEntryTile>(this), &m_container, m_row.entry.id);
}

void TrashEntryTile::paintEvent(QPaintEvent*) {
    if (!m_dividerFollows) return;
    QPainter p(this);
    // The middle of the 8 px bottom margin: in a tile 60 px high the row ends at 52 and the line
    // lies at 56, inset by 16 px on either side.
    const int y = height() - 4;
    p.fillRect(QRect(16, y, width() - 32, 1), TrashedEntryListStyle::dividerColor(KitColorScheme::of(this)));
}

// Takes a null event from build(), which must not reach the base class. The buttons are null until
// the first build() and are set together, so checking m_restore covers both.
void TrashEntryTile::changeEvent(QEvent* event) {
    if (event) QWidget::changeEvent(event);
    if (!event || event->type() == QEvent::PaletteChange) {
        if (m_restore) {
            const QColor error = KitColorScheme::of(this).error;
            m_restore->setIcon(FontIcon::icon(u"restore", withOpacity(error, 0.85)));
            m_delete->setIcon(FontIcon::icon(u"delete_forever", error));
        }
    }
    // The subtitle was translated when the row was made, so the row is made again. build() comes
    // back here with no event and sets the tooltips, which leaves nothing more to do.
    if (event && event->type() == QEvent::LanguageChange) {
        build();
        return;
    }
    if (m_restore) {
        m_restore->setToolTip(tr("Restore"));
        m_delete->setToolTip(tr("Delete permanently"));
    }
}

} // namespace velkaris
