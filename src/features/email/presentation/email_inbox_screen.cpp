// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "email_inbox_screen.h"

#include "core/debug/velkaris_log.h"
#include "core/di/provider_watch.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/tags/tag_suggestion_engine.h"
#include "features/email/data/email_auto_runner.h"
#include "features/email/data/email_import_providers.h"
#include "features/email/data/email_import_service.h"
#include "features/email/presentation/pending_email_tile.h"
#include "shared/domain/capture_args.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace email_inbox_detail {

const QString kLogTag = QStringLiteral("EmailInbox");

// Runs `work` tied to the screen: what follows the await happens only while
// the screen still exists, and a failure is logged instead of escaping.
template <class Work, class Then>
QCoro::Task<> runForInbox(QPointer<EmailInboxScreen> screen, Work work, Then then, QString what) {
    // The closure `work` is a parameter and so lives in this coroutine's frame. A lambda that is
    // itself a coroutine reads its captures from the closure each time it resumes, so the closure
    // must outlast the await.
    try {
        auto result = co_await work();
        // `then` runs inside the try as well, so an exception thrown while showing the result is
        // logged like a failed job.
        if (screen) then(screen.data(), std::move(result));
    } catch (...) {
        VelkarisLog::w(kLogTag, what + QStringLiteral(" failed"), std::current_exception());
    }
    // Emitted after success and after a logged failure alike. The pointer is tested again because
    // the screen may have gone during the await.
    if (screen) Q_EMIT screen->actionFinished();
}

} // namespace email_inbox_detail

// Builds a bar above a stack of two pages, the empty text and the scrolling list. Texts, colours
// and rows are left out here and filled in by the calls at the end.
EmailInboxScreen::EmailInboxScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("emailInboxScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    bar->setSpacing(8);
    m_back = new BackAction(container, this);
    m_title = new AppBarTitle(QString(), this);
    m_refresh = new QToolButton(this);
    m_refresh->setObjectName(QStringLiteral("emailInboxRefresh"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setFixedSize(40, 40);
    m_refresh->setCursor(Qt::PointingHandCursor);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    bar->addWidget(m_refresh);
    column->addLayout(bar);

    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack, 1);
    m_empty = new QLabel(m_stack);
    m_empty->setObjectName(QStringLiteral("emailInboxEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setWordWrap(true);
    m_empty->setContentsMargins(24, 24, 24, 24);
    m_stack->addWidget(m_empty);

    m_scroll = new QScrollArea(m_stack);
    m_scroll->setObjectName(QStringLiteral("emailInboxScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The cards keep a readable width in wide windows, centred.
    auto* page = new QWidget;
    auto* centre = new QHBoxLayout(page);
    centre->setContentsMargins(0, 0, 0, 0);
    m_listPage = new QWidget(page);
    m_listPage->setMaximumWidth(kMaxListWidth);
    m_listPage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    centre->addStretch(1);
    // The stretch of 1000 against 1 and 1 gives the list nearly all the width: of 1002 pixels it
    // takes about 1000. Once it reaches its maximum width, the two outer stretches share the rest
    // equally.
    centre->addWidget(m_listPage, 1000);
    centre->addStretch(1);
    m_scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    m_listPage->setAutoFillBackground(false);
    m_rows = new QVBoxLayout(m_listPage);
    m_rows->setContentsMargins(16, 8, 16, 24);
    m_rows->setSpacing(12);
    // This stretch must stay the last item: it pushes the cards to the top, and both rebuild and
    // addTiles count on finding it there.
    m_rows->addStretch(1);
    // The page was made without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(page);
    m_stack->addWidget(m_scroll);

    connect(m_refresh, &QToolButton::clicked, this, [this] { checkInbox(); });
    watchProvider(container, pendingEmailImportsProvider, this, [this] { rebuild(); });
    // Both calls need every widget above to exist. The first sets the texts and the style sheet of
    // the cards, the second shows the records already waiting, without relying on a change of the
    // provider.
    retranslate();
    rebuild();
}

QList<PendingEmailTile*> EmailInboxScreen::tiles() const {
    // Cards are direct children of the list page, so the search does not descend into their own
    // widgets.
    return m_listPage->findChildren<PendingEmailTile*>(QString(), Qt::FindDirectChildrenOnly);
}

bool EmailInboxScreen::showsEmptyText() const { return m_stack->currentWidget() == m_empty; }

QString EmailInboxScreen::emptyText() const { return m_empty->text(); }

// Replaces the whole list by the provider's current records and picks the page to show. Runs at
// construction and on each notification of the watched provider.
void EmailInboxScreen::rebuild() {
    const auto pending = m_container.read(pendingEmailImportsProvider);
    // Stops at one item, which is the trailing stretch.
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(0);
        if (QWidget* w = item->widget()) {
            w->hide();
            // Deletion waits for the event loop because a card may still be delivering the signal
            // that led here; hiding it takes it off the screen at once.
            w->deleteLater();
        }
        // takeAt hands over the layout item but not its widget, so the item is deleted separately.
        delete item;
    }
    if (pending->empty()) {
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    m_stack->setCurrentWidget(m_scroll);
    // The number marks this filling of the list; the batches queued below carry it along and
    // compare it before they add anything.
    const int generation = ++m_generation;
    addTiles(pending, 0, kFirstBatch);
    // A long queue: the first screenful draws at once, the rest follows in
    // batches between frames; a newer rebuild stops an older one.
    if (int(pending->size()) > kFirstBatch) {
        // The lambda shares ownership of the list, so later batches index into the same records
        // even after the provider has moved on. With the screen as context object, the timer does
        // not fire once the screen is destroyed.
        QTimer::singleShot(0, this, [this, pending, generation] { addRemainingTiles(pending, kFirstBatch, generation); });
    }
}

void EmailInboxScreen::addRemainingTiles(std::shared_ptr<PendingEmailImportList> pending, int from, int generation) {
    // A mismatch ends the chain: nothing is added and no further timer is queued.
    if (generation != m_generation) return;
    addTiles(pending, from, kLaterBatch);
    const int next = from + kLaterBatch;
    if (next < int(pending->size())) {
        QTimer::singleShot(0, this, [this, pending, next, generation] { addRemainingTiles(pending, next, generation); });
    }
}

// Adds the cards for the records from `from` up to, but not including, `from + count`, cut at the
// end of the list. With 25 records, from 20 and count 10 it adds the records 20 to 24.
void EmailInboxScreen::addTiles(const std::shared_ptr<PendingEmailImportList>& pending, int from, int count) {
    // Painting is held back until the batch is complete, so the page does not repaint for each
    // card.
    m_listPage->setUpdatesEnabled(false);
    const int end = std::min<int>(from + count, int(pending->size()));
    for (int i = from; i < end; ++i) {
        auto* tile = new PendingEmailTile((*pending)[size_t(i)], m_listPage);
        connect(tile, &PendingEmailTile::createRequested, this,
                [this, tile](const PendingEmailImport& record) { createEntry(tile, record); });
        connect(tile, &PendingEmailTile::editRequested, this, &EmailInboxScreen::editFirst);
        connect(tile, &PendingEmailTile::dismissRequested, this, &EmailInboxScreen::dismiss);
        // Inserting before the stretch keeps the order of the records: with only the stretch
        // present the count is 1 and the card goes to index 0, the next one to index 1.
        m_rows->insertWidget(m_rows->count() - 1, tile);
        tile->show();
    }
    m_listPage->setUpdatesEnabled(true);
}

// Accepts the record through the import service and reports whether an entry was made. Only a
// failure releases the card here; after a normal return it stays busy.
void EmailInboxScreen::createEntry(PendingEmailTile* tile, const PendingEmailImport& record) {
    // The job may wait for the background lock; a second press meanwhile
    // would make a second entry.
    tile->setBusy(true);
    // A rebuild can delete the card while the job waits, so the job holds a guarded pointer to it
    // and its own copy of the record.
    QPointer<PendingEmailTile> card(tile);
    auto service = m_container.read(emailImportServiceProvider);
    auto work = [service, record, card]() -> QCoro::Task<std::optional<std::int64_t>> {
        try {
            const std::optional<std::int64_t> id = co_await service->acceptPending(record);
            co_return id;
        } catch (...) {
            // The card answers again when the entry could not be made.
            if (card) card->setBusy(false);
            // Thrown on so that runForInbox logs the failure and skips the success message.
            throw;
        }
    };
    // No identifier means that no new entry was made, which the user is told in place of a
    // confirmation.
    auto then = [](EmailInboxScreen* screen, std::optional<std::int64_t> id) {
        AppSnackBar::show(screen, id ? EmailInboxScreen::tr("Entry created from email")
                                     : EmailInboxScreen::tr("This email was already imported"));
    };
    email_inbox_detail::runForInbox(QPointer<EmailInboxScreen>(this), work, then, QStringLiteral("Create entry"));
}

// Opens the capture screen filled from the record and creates nothing itself. The message
// identifier travels along in the arguments, and the card stays in the list.
void EmailInboxScreen::editFirst(const PendingEmailImport& record) {
    // Suggestions unaligned: the capture screen lets the user edit them.
    const QStringList tags = TagSuggestionEngine::suggestForEmail(record.content, record.fromAddress, record.subject);
    CaptureArgs args;
    args.content = record.content;
    args.metadata = record.metadata;
    args.source = record.source;
    // Title and tags are set only when there is something to put in, so the capture arguments
    // otherwise keep their defaults.
    if (!record.subject.isEmpty()) args.title = record.subject;
    if (!tags.isEmpty()) args.tagsText = tags.join(QStringLiteral(", "));
    args.skipLinkEnrichment = true;
    args.emailMessageId = record.messageId;
    m_container.read(appRouterProvider)->push(QStringLiteral("/capture"), args);
}

// Nothing is shown to the user afterwards; a failure only reaches the log.
void EmailInboxScreen::dismiss(const QString& messageId) {
    auto service = m_container.read(emailImportServiceProvider);
    auto work = [service, messageId]() -> QCoro::Task<bool> {
        co_await service->dismissPending(messageId);
        // runForInbox stores the result of the await in a variable, which a task without a value
        // could not supply, hence the dummy bool.
        co_return true;
    };
    auto then = [](EmailInboxScreen*, bool) {};
    email_inbox_detail::runForInbox(QPointer<EmailInboxScreen>(this), work, then, QStringLiteral("Dismiss"));
}

// Runs one tick of the automatic import on demand.
void EmailInboxScreen::checkInbox() {
    auto runner = m_container.read(emailAutoRunnerProvider);
    auto work = [runner] { return runner->tick(true); };
    auto then = [](EmailInboxScreen* screen, std::optional<EmailSyncOutcome> outcome) {
        // Without an outcome there is nothing to report. An error takes precedence over the count,
        // and a run that queued no e-mail stays silent.
        if (!outcome) return;
        if (outcome->error) {
            AppSnackBar::show(screen, *outcome->error);
        } else if (outcome->queued >= 1) {
            AppSnackBar::show(screen, EmailInboxScreen::tr("%1 new email(s) queued").arg(outcome->queued));
        }
    };
    email_inbox_detail::runForInbox(QPointer<EmailInboxScreen>(this), work, then, QStringLiteral("Check inbox"));
}

// Sets all that depends on language or palette, so it serves both kinds of change. Colours are
// written into style sheets and the icon as fixed values and would otherwise keep those of the old
// palette.
void EmailInboxScreen::retranslate() {
    m_title->setTitle(tr("Email inbox"));
    m_refresh->setToolTip(tr("Check inbox"));
    m_refresh->setAccessibleName(tr("Check inbox"));
    m_empty->setText(tr("No emails waiting for import."));
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_empty->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name()));
    m_listPage->setStyleSheet(PendingEmailTile::styleSheetFor(this));
    paintRefreshIcon();
}

// The glyph is drawn into a pixmap for the current device pixel ratio, in the colour of the
// current scheme.
void EmailInboxScreen::paintRefreshIcon() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_refresh->setIcon(QIcon(FontIcon::pixmap(u"refresh", 24, scheme.onSurface, devicePixelRatioF())));
}

void EmailInboxScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

void EmailInboxScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The style sheets are set on child widgets and not on the screen itself, so retranslate does
    // not trigger this handler again.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) retranslate();
}

namespace email_inbox_detail {
// Constructing this object at program start registers the route "emailInbox". The factory returns
// a screen without a parent, so whoever calls it has to take ownership.
const ScreenRegistry::Registration kEmailInboxRoute{
    "emailInbox",
    [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new EmailInboxScreen(container); }};
} // namespace email_inbox_detail

} // namespace velkaris
