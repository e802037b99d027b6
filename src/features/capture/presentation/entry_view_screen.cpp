// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "entry_view_screen.h"

#include "core/debug/secret_redaction.h"
#include "core/debug/velkaris_log.h"
#include "core/di/provider_watch.h"
#include "core/entry/entries_repository.h"
#include "core/entry/entry_identity.h"
#include "core/entry/entry_row_adapters.h"
#include "core/router/screen_registry.h"
#include "core/security/developer_mode.h"
#include "core/tags/tag_utils.h"
#include "core/tasks/interactive_work_gate.h"
#include "features/birthdays/data/birthday_providers.h"
#include "features/birthdays/presentation/birthday_entry_body.h"
#include "core/attachments/attachment_storage.h"
#include "features/capture/data/entry_share_repository.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "features/capture/presentation/attachment_box.h"
#include "core/attachments/attachment_service.h"
#include "features/capture/presentation/entry_details_section.h"
#include "features/capture/presentation/entry_dev_details_section.h"
#include "features/capture/presentation/entry_json_content_block.h"
#include "features/capture/presentation/entry_private_locked_panel.h"
#include "features/capture/presentation/entry_share_history_section.h"
#include "features/capture/presentation/entry_view_banner.h"
#include "features/capture/presentation/entry_view_mode_control.h"
#include "shared/private_entry/private_entry_badge.h"
#include "features/proof/data/proof_service.h"
#include "features/proof/presentation/entry_proof_panel.h"
#include "features/proof/presentation/prove_entry_flow.h"
#include "features/todo/presentation/todo_entry_checklist.h"
#include "features/topics/data/entry_views_repository.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/markdown_content.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/url_preview_card.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace velkaris {

namespace entry_view_screen_detail {

// The widest the reading column grows; on wide windows it stays centred.
constexpr int kReadingMaxWidth = 860;
// A trackpad gesture without phases ends after this long without movement.
constexpr int kSwipeQuietMs = 120;

// Sets up just what the four actions share. Icons depend on the palette and tooltips on language
// or state, so refreshAppBar() and retranslate() supply them later.
QToolButton* appBarAction(const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace entry_view_screen_detail

namespace evsd = entry_view_screen_detail;

EntryViewScreen::EntryViewScreen(ProviderContainer& container, std::int64_t entryId, QWidget* parent)
    : QWidget(parent), m_container(container), m_currentEntryId(entryId) {
    setObjectName(QStringLiteral("entryViewScreen"));
    // Background jobs wait while an entry is open, as they do for the editor.
    InteractiveWorkGate::enter();
    m_swipeEnd.setSingleShot(true);
    m_swipeEnd.setInterval(evsd::kSwipeQuietMs);
    connect(&m_swipeEnd, &QTimer::timeout, this, [this] {
        // The pause ends the gesture; its speed is that of its last steps.
        handleHorizontalDragEnd(m_swipe.end(m_lastSwipeTime));
    });
    // The widgets must exist before the providers are watched and before retranslate() runs,
    // because each of these leads to refreshUi(), which writes to them without checking for null.
    buildUi();
    // Unlocking elsewhere or switching developer mode shows at once.
    watchProvider(container, privateSessionUnlockedProvider, this, [this] { refreshUi(); });
    watchProvider(container, effectiveDeveloperModeProvider, this, [this] { refreshUi(); });
    retranslate();
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle. load() guards itself against the screen being destroyed while it waits.
    load();
}

// Pairs with the enter() in the constructor, so that background jobs can go on. The filter is
// removed here as well, for a screen that is destroyed while the flag still says it is installed.
EntryViewScreen::~EntryViewScreen() {
    if (m_filterInstalled)
        qApp->removeEventFilter(this);
    InteractiveWorkGate::leave();
}

// ---- Building.

void EntryViewScreen::buildUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 12, 8);
    bar->setSpacing(4);
    m_back = new BackAction(m_container, this);
    m_back->setObjectName(QStringLiteral("entryBack"));
    m_barTitle = new AppBarTitle(QString(), this);
    m_badge = new PrivateEntryBadge(20, this);
    m_badge->setObjectName(QStringLiteral("entryPrivateBadge"));
    m_trashAction = evsd::appBarAction("entryTrashAction", this);
    m_shareAction = evsd::appBarAction("entryShareAction", this);
    m_proveAction = evsd::appBarAction("entryProveAction", this);
    m_editAction = evsd::appBarAction("entryEditAction", this);
    // Which of the two questions is asked is decided at the click from the current tags, the same
    // test that picks the icon and tooltip in refreshAppBar().
    connect(m_trashAction, &QToolButton::clicked, this, [this] {
        if (m_bundle && TrashTag::isTrashed(m_bundle->current.tags))
            confirmPermanentDelete();
        else
            confirmMoveToTrash();
    });
    connect(m_shareAction, &QToolButton::clicked, this, [this] { shareEntry(); });
    // The conditions are read again at the click, since the proof status, the ability to create
    // one or the lock may have changed after the button was last refreshed. When the rule says no,
    // the user gets an explanation instead of a button that does nothing.
    connect(m_proveAction, &QToolButton::clicked, this, [this] {
        std::shared_ptr<ProofService> proofs = m_container.read(proofServiceProvider);
        const bool canCreate = m_container.read(canCreateProofProvider)->state();
        const std::optional<ProofStatus> status =
            m_latestProof ? std::optional<ProofStatus>(m_latestProof->status) : std::nullopt;
        if (canShowProveAction(*proofs, status, canCreate, isLocked()))
            proveEntry();
        else
            showProveUnavailable();
    });
    connect(m_editAction, &QToolButton::clicked, this, [this] { openEdit(); });
    bar->addWidget(m_back);
    bar->addWidget(m_barTitle, 1);
    bar->addWidget(m_badge);
    bar->addSpacing(4);
    bar->addWidget(m_trashAction);
    bar->addWidget(m_shareAction);
    bar->addWidget(m_proveAction);
    bar->addWidget(m_editAction);
    root->addLayout(bar);

    // The order in which the pages are added is relied on elsewhere: 0 is the progress ring, 1 the
    // message and 2 the body. refreshUi(), messageText(), showsProgress() and showsBody() use
    // these numbers directly.
    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages, 1);

    auto* loadingPage = new QWidget(m_pages);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new ProgressRing(36, 3, loadingPage), 0, Qt::AlignHCenter);
    loadingLayout->addStretch();
    m_pages->addWidget(loadingPage);

    auto* messagePage = new QWidget(m_pages);
    auto* messageLayout = new QVBoxLayout(messagePage);
    messageLayout->setContentsMargins(24, 24, 24, 24);
    m_message = new QLabel(messagePage);
    m_message->setObjectName(QStringLiteral("entryMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    m_message->setFont(kitFont(KitTextRole::bodyMedium, m_message->font()));
    messageLayout->addWidget(m_message, 1);
    m_pages->addWidget(messagePage);

    m_scroll = new QScrollArea(m_pages);
    m_scroll->setObjectName(QStringLiteral("entryBodyScroll"));
    // The canvas follows the width of the viewport, so long text wraps instead of running out
    // sideways; this is why the horizontal scroll bar can be switched off.
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* canvas = new QWidget(m_scroll);
    auto* centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(16, 12, 16, 24);
    auto* columnHost = new QWidget(canvas);
    columnHost->setObjectName(QStringLiteral("entryBodyColumn"));
    // The column takes the width up to its maximum and the two stretches share the rest. In a
    // viewport 1200 px wide the side margins leave 1168 px, the column gets 860 and 154 px remain
    // on either side.
    columnHost->setMaximumWidth(evsd::kReadingMaxWidth);
    centre->addStretch(0);
    centre->addWidget(columnHost, 1);
    centre->addStretch(0);
    auto* column = new QVBoxLayout(columnHost);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    buildBody(column);
    // Takes up the spare height, so a short entry stays at the top and its sections are not pulled
    // apart.
    column->addStretch(1);
    m_scroll->setWidget(canvas);
    m_pages->addWidget(m_scroll);
}

// Creates the lasting sections once, in reading order; refreshBody() later fills, shows and hides
// them. The content and the proof panel depend on the entry, so just an empty layout marks their
// place here, and refreshContent() and refreshProofPanel() put the widgets in.
void EntryViewScreen::buildBody(QVBoxLayout* column) {
    QWidget* host = column->parentWidget();
    m_modeControl = new EntryViewModeControl([this](EntryViewMode mode) { switchMode(mode); }, host);
    column->addWidget(m_modeControl);

    m_lockedPanel = new EntryPrivateLockedPanel([this] { unlock(); }, host);
    column->addWidget(m_lockedPanel);

    m_editedBanner = new EntryViewBanner(QStringLiteral("call_split"), host);
    m_editedBanner->setObjectName(QStringLiteral("entryEditedBanner"));
    m_provenBanner = new EntryViewBanner(QStringLiteral("lock"), host);
    m_provenBanner->setObjectName(QStringLiteral("entryProvenBanner"));
    column->addWidget(m_editedBanner);
    column->addWidget(m_provenBanner);

    m_preview = new UrlPreviewCard(openLinksThrough(m_container), host);
    m_preview->setObjectName(QStringLiteral("entryPreviewCard"));
    column->addWidget(m_preview);

    m_title = new QLabel(host);
    m_title->setObjectName(QStringLiteral("entryTitle"));
    m_title->setWordWrap(true);
    m_title->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Without this a QLabel guesses the format, and a title that contains tags would be rendered
    // as rich text instead of being shown as typed.
    m_title->setTextFormat(Qt::PlainText);
    QFont titleFont = kitFont(KitTextRole::titleLarge, m_title->font());
    titleFont.setPixelSize(24);
    titleFont.setWeight(QFont::Bold);
    m_title->setFont(titleFont);
    column->addWidget(m_title);

    m_readRow = new QWidget(host);
    m_readRow->setObjectName(QStringLiteral("entryReadCount"));
    auto* readLayout = new QHBoxLayout(m_readRow);
    readLayout->setContentsMargins(0, 0, 0, 0);
    readLayout->setSpacing(6);
    m_readIcon = new QLabel(m_readRow);
    m_readIcon->setFixedSize(16, 16);
    m_readText = new QLabel(m_readRow);
    m_readText->setFont(kitFont(KitTextRole::bodySmall, m_readText->font()));
    readLayout->addWidget(m_readIcon);
    readLayout->addWidget(m_readText, 1);
    column->addWidget(m_readRow);

    m_contentSlot = new QVBoxLayout;
    m_contentSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_contentSlot);

    m_attachmentsHeading = new QLabel(host);
    m_attachmentsHeading->setObjectName(QStringLiteral("entryAttachmentsHeading"));
    QFont headingFont = kitFont(KitTextRole::labelSmall, m_attachmentsHeading->font());
    headingFont.setWeight(QFont::Bold);
    headingFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    m_attachmentsHeading->setFont(headingFont);
    column->addWidget(m_attachmentsHeading);
    m_tileBox = new QWidget(host);
    m_tileFlow = new FlowLayout(10, 10, m_tileBox);
    m_tileFlow->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_tileBox);

    m_details = new EntryDetailsSection(openLinksThrough(m_container), host);
    column->addWidget(m_details);
    m_shareHistory = new EntryShareHistorySection(host);
    column->addWidget(m_shareHistory);
    m_proofSlot = new QVBoxLayout;
    m_proofSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_proofSlot);
    m_dev = new EntryDevDetailsSection(host);
    column->addWidget(m_dev);
}

// Sets the texts that depend on the language alone. Tooltips and labels that also depend on state,
// such as those for trash and proof, are renewed by the refreshUi() at the end.
void EntryViewScreen::retranslate() {
    m_barTitle->setTitle(tr("Entry"));
    m_editedBanner->setText(tr("This is an edited copy. Switch to Proven to see the on-chain original."));
    m_provenBanner->setText(tr("Read-only snapshot of the proven entry. Verification by lumivex.stateless."));
    m_attachmentsHeading->setText(tr("Attachments").toUpper());
    m_shareAction->setToolTip(tr("Share"));
    m_shareAction->setAccessibleName(tr("Share"));
    m_editAction->setToolTip(tr("Edit"));
    m_editAction->setAccessibleName(tr("Edit"));
    refreshUi();
}

// The palette case needs a refresh because icons and label palettes hold fixed colours. The
// language case gets the same refresh through retranslate().
void EntryViewScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        refreshUi();
}

QString EntryViewScreen::titleBarText() const {
    return m_barTitle->title();
}

QString EntryViewScreen::readCountLabel(std::int64_t count) {
    // English and German both use "one" for 1 and "other" for every other count.
    return count == 1 ? tr("Read once") : tr("Read %1 times").arg(count);
}

// isVisibleTo() asks whether the row would show if the screen itself were shown, so the answer is
// also right before the window appears. It is empty while another page than the body is in front.
QString EntryViewScreen::readCountText() const {
    return m_readRow->isVisibleTo(this) ? m_readText->text() : QString();
}

QString EntryViewScreen::messageText() const {
    return m_pages->currentIndex() == 1 ? m_message->text() : QString();
}

bool EntryViewScreen::showsProgress() const {
    return m_pages->currentIndex() == 0;
}

bool EntryViewScreen::showsBody() const {
    return m_pages->currentIndex() == 2;
}

// Goes by the tags of the current revision even when the proven original is shown, so switching
// the mode does not change whether the entry counts as private.
bool EntryViewScreen::isPrivate() const {
    return m_bundle && PrivateTag::isPrivate(m_bundle->current.tags);
}

// Nothing is cached: the session is asked at each call, and the watcher set up in the constructor
// refreshes the screen when its state changes. Without a bundle the answer is false.
bool EntryViewScreen::isLocked() const {
    return isPrivate() && !m_container.read(privateSessionUnlockedProvider)->isUnlocked();
}

// The pointer leads into m_bundle and is valid just until the bundle is replaced, so it must not
// be kept across a co_await.
const EntryWithTags* EntryViewScreen::visibleEntry() const {
    if (!m_bundle)
        return nullptr;
    return m_mode == EntryViewMode::proven ? &m_bundle->root : &m_bundle->current;
}

// Returns 0 when nothing is loaded; load() treats ids of 0 and below as missing entries.
std::int64_t EntryViewScreen::visibleEntryId() const {
    const EntryWithTags* visible = visibleEntry();
    return visible ? visible->entry.id : 0;
}

std::vector<AttachmentBox*> EntryViewScreen::attachmentTiles() const {
    std::vector<AttachmentBox*> out;
    for (int i = 0; i < m_tileFlow->count(); ++i) {
        if (auto* tile = qobject_cast<AttachmentBox*>(m_tileFlow->itemAt(i)->widget()))
            out.push_back(tile);
    }
    return out;
}

// ---- State to widgets.

void EntryViewScreen::refreshUi() {
    // Every change of state reaches the widgets through this method. An error takes precedence
    // over a loaded bundle, and the progress ring appears only when there is neither. m_loading is
    // not asked here, so the old body stays in view while the next entry is being read.
    refreshAppBar();
    if (m_error) {
        m_message->setText(*m_error == kMissing ? tr("Entry not found.") : tr("Error: ") + *m_error);
        m_pages->setCurrentIndex(1);
        return;
    }
    if (!m_bundle) {
        m_pages->setCurrentIndex(0);
        return;
    }
    m_pages->setCurrentIndex(2);
    refreshBody();
}

void EntryViewScreen::refreshAppBar() {
    const KitColorScheme& s = KitColorScheme::of(this);
    const bool loaded = m_bundle.has_value();
    const bool current = m_mode == EntryViewMode::current;
    const bool locked = isLocked();
    m_badge->setVisible(loaded && isPrivate());

    const bool trashed = loaded && TrashTag::isTrashed(m_bundle->current.tags);
    // Trash, prove and edit act on the current revision and are therefore hidden in proven mode;
    // sharing is offered in both modes.
    m_trashAction->setVisible(loaded && current);
    m_trashAction->setEnabled(!m_loading);
    m_trashAction->setIcon(
        FontIcon::icon(trashed ? QStringLiteral("delete_forever") : QStringLiteral("delete"), s.onSurface));
    const QString trashTip = trashed ? tr("Delete permanently") : tr("Move to trash");
    m_trashAction->setToolTip(trashTip);
    m_trashAction->setAccessibleName(trashTip);

    m_shareAction->setVisible(loaded);
    m_shareAction->setEnabled(!m_sharing);
    m_shareAction->setIcon(FontIcon::icon(QStringLiteral("share"), s.onSurface));

    // Hidden while the newest proof is pending or confirmed, unless locked.
    const bool proofOpen = !m_latestProof || m_latestProof->status == ProofStatus::stale ||
                           m_latestProof->status == ProofStatus::failed;
    // With a confirmed proof, proofOpen is false, so an unlocked entry hides the button while a
    // locked one keeps it. The click handler then decides whether to prove or to explain.
    m_proveAction->setVisible(loaded && current && (locked || proofOpen));
    m_proveAction->setEnabled(!m_proving);
    m_proveAction->setIcon(FontIcon::icon(QStringLiteral("fingerprint"), s.onSurface));
    const QString proveTip = m_latestProof && m_latestProof->status == ProofStatus::stale
                                 ? tr("Update proof")
                                 : tr("Create proof");
    m_proveAction->setToolTip(proveTip);
    m_proveAction->setAccessibleName(proveTip);

    m_editAction->setVisible(loaded && current);
    m_editAction->setIcon(FontIcon::icon(QStringLiteral("edit"), s.onSurface));
}

void EntryViewScreen::refreshBody() {
    const KitColorScheme& s = KitColorScheme::of(this);
    // Dereferenced without a check because refreshUi() comes here only when m_bundle is set; any
    // new caller has to ensure the same.
    const EntryWithTags& visible = *visibleEntry();
    const bool locked = isLocked();
    const bool proven = m_mode == EntryViewMode::proven;
    const bool showEntry = !locked;

    // Sections open and close afresh for another entry.
    const bool anotherEntry = m_shownEntryId != visible.entry.id;
    // Stored after the comparison, so the next refresh of the same entry leaves the sections as
    // the user set them. Switching between current and proven counts as another entry when the two
    // rows have different ids.
    m_shownEntryId = visible.entry.id;

    m_modeControl->setVisible(m_bundle->hasRevision);
    m_modeControl->setMode(m_mode);
    m_lockedPanel->setVisible(locked);
    m_editedBanner->setVisible(showEntry && !proven && m_bundle->hasRevision);
    m_provenBanner->setVisible(showEntry && proven);

    // While the entry is locked no link is worked out, so the card is neither shown nor given an
    // address.
    const std::optional<QString> link = showEntry ? EntryViewRules::entryUrl(visible.entry) : std::nullopt;
    m_preview->setVisible(link.has_value());
    if (link)
        m_preview->setLink(*link);

    const QString title = visible.entry.title.value_or(QString()).trimmed();
    // The title was trimmed above, so one made of spaces hides the label in the same way as a
    // missing one.
    m_title->setVisible(showEntry && !title.isEmpty());
    m_title->setText(title);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, s.onSurface);
    m_title->setPalette(titlePalette);

    // load() leaves the count at 0 for an entry it finds locked, and a count of 0 hides the row.
    m_readRow->setVisible(showEntry && m_viewCount > 0);
    m_readText->setText(readCountLabel(m_viewCount));
    m_readIcon->setPixmap(
        FontIcon::pixmap(QStringLiteral("visibility"), 16, s.onSurfaceVariant(), devicePixelRatioF()));
    QPalette muted = m_readText->palette();
    muted.setColor(QPalette::WindowText, s.onSurfaceVariant());
    m_readText->setPalette(muted);

    // While locked, refreshContent() is not called and no text widget is built; one that exists
    // from before is hidden and kept for later.
    if (showEntry) {
        refreshContent(visible);
    } else if (m_content) {
        m_content->hide();
    }

    refreshAttachments();
    m_attachmentsHeading->setVisible(showEntry && !m_attachments.empty());
    m_tileBox->setVisible(showEntry && !m_attachments.empty());
    QPalette headingPalette = m_attachmentsHeading->palette();
    headingPalette.setColor(QPalette::WindowText, s.primary);
    m_attachmentsHeading->setPalette(headingPalette);

    m_details->setVisible(showEntry && EntryViewRules::hasDetails(visible));
    m_details->setEntry(visible);
    m_shareHistory->setVisible(showEntry);
    m_shareHistory->setRecords(m_shareRecords);
    if (anotherEntry) {
        m_details->setExpanded(false);
        m_dev->setExpanded(false);
    }
    // Open at first when the entry has been shared (also after its first share).
    if (anotherEntry || (m_shownShareRecords == 0 && !m_shareRecords.empty()))
        m_shareHistory->setExpanded(!m_shareRecords.empty());
    // Must follow the comparison above. Going from 0 to 2 records opens the section, while going
    // from 2 to 3 leaves it as the user set it.
    m_shownShareRecords = m_shareRecords.size();

    refreshProofPanel();

    const bool developer = m_container.read(effectiveDeveloperModeProvider)->state();
    m_dev->setVisible(developer && showEntry);
    // The fingerprint is computed from the visible entry, and only when the developer section is
    // really shown.
    if (developer && showEntry) {
        const QString fingerprint = EntryIdentity::fromEntry(toIdentityInput(visible));
        m_dev->setValues(visible.entry, m_bundle->rootEntryId, fingerprint, m_latestProof);
    }
}

// Takes the cheapest of three ways: the same key just shows the widget again, the same kind gets
// new data in place, and another kind replaces the widget. Refreshes are frequent, and rebuilding
// each time would lose things like a text selection.
void EntryViewScreen::refreshContent(const EntryWithTags& visible) {
    const bool proven = m_mode == EntryViewMode::proven;
    // The proven flag belongs to the key because the checklist has to change to read-only even if
    // the id and the text are the same.
    EntryContentKey key{EntryViewRules::contentKind(visible.tags, hasBirthdayTag(visible.tags)),
                        visible.entry.id, visible.entry.content, proven};
    if (m_content && key == m_contentKey) {
        m_content->show();
        return;
    }
    const bool sameKind = m_content && key.kind == m_contentKey.kind;
    m_contentKey = key;
    // A nested layout finds its widget through the layouts around it, which here gives the body
    // column; the canvas is the fallback.
    QWidget* host = m_contentSlot->parentWidget();
    if (!host)
        host = m_scroll->widget();
    if (sameKind) {
        // The casts are unchecked and rely on m_contentKey.kind matching the class of m_content.
        // The class used for a kind here must therefore be the one that the second switch creates
        // for it.
        switch (key.kind) {
        case EntryContentKind::json:
            static_cast<EntryJsonContentBlock*>(m_content)->setText(
                EntryViewRules::prettyJsonIfPossible(visible.entry.content));
            break;
        case EntryContentKind::todo: {
            auto* checklist = static_cast<TodoEntryChecklist*>(m_content);
            checklist->setEntry(visible);
            checklist->setReadOnly(proven);
            break;
        }
        case EntryContentKind::birthday:
            static_cast<BirthdayEntryBody*>(m_content)->setEntry(visible);
            break;
        case EntryContentKind::markdown: {
            auto* markdown = static_cast<MarkdownContent*>(m_content);
            QFont base = font();
            base.setPixelSize(16);
            markdown->setMarkdown(visible.entry.content, base);
            break;
        }
        }
        m_content->show();
        return;
    }
    // The widget leaves the layout and is hidden at once, because deleteLater() destroys it only
    // when control is back in the event loop. Until then it would stay visible beside its
    // successor.
    if (m_content) {
        m_contentSlot->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
        m_content = nullptr;
    }
    // A new content kind needs a case here and in the switch above: m_content is null at this
    // point and is used right after the switch.
    switch (key.kind) {
    case EntryContentKind::json: {
        auto* block = new EntryJsonContentBlock(false, host);
        block->setText(EntryViewRules::prettyJsonIfPossible(visible.entry.content));
        m_content = block;
        break;
    }
    case EntryContentKind::todo: {
        // The checklist may report a change after the screen is gone; the guarded pointer then
        // turns the callback into a no-op.
        QPointer<EntryViewScreen> self(this);
        m_content = new TodoEntryChecklist(
            m_container, visible, proven,
            [self](const QString& content) {
                if (self)
                    self->applyTodoContent(content);
            },
            host);
        break;
    }
    case EntryContentKind::birthday:
        m_content = new BirthdayEntryBody(m_container, visible, host);
        break;
    case EntryContentKind::markdown: {
        auto* markdown = new MarkdownContent(openLinksThrough(m_container), host);
        QFont base = font();
        base.setPixelSize(16);
        markdown->setMarkdown(visible.entry.content, base);
        m_content = markdown;
        break;
    }
    }
    m_content->setObjectName(QStringLiteral("entryContent"));
    m_contentSlot->addWidget(m_content);
    m_content->show();
}

// Compares the ids and their order with those last shown, and rebuilds the tiles only if they
// differ or if the layout does not hold one tile per id. Most refreshes concern something else and
// leave the tiles alone.
void EntryViewScreen::refreshAttachments() {
    std::vector<std::int64_t> ids;
    ids.reserve(m_attachments.size());
    for (const Attachment& a : m_attachments)
        ids.push_back(a.id);
    if (ids == m_shownAttachmentIds && m_tileFlow->count() == int(ids.size()))
        return;
    m_shownAttachmentIds = ids;
    while (QLayoutItem* item = m_tileFlow->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    QPointer<EntryViewScreen> self(this);
    // The actions capture the row by value, because m_attachments is replaced when another entry
    // or mode is loaded and a reference into it would dangle.
    for (const Attachment& row : m_attachments) {
        AttachmentBox::Actions actions;
        actions.onOpen = [this, self, row] {
            if (self)
                m_container.read(attachmentServiceProvider)->open(self.data(), row);
        };
        // A single file goes out through the share sheet; it is not logged.
        actions.onShare = [this, row] { m_container.read(attachmentServiceProvider)->share(row); };
        const bool image = row.kind == QLatin1String("image");
        m_tileFlow->addWidget(
            new AttachmentBox(image, row.fileName, m_attachmentFiles.value(row.id), actions, m_tileBox));
    }
    // The number of tiles changes the height the flow layout needs, so the column around the box
    // is told to lay itself out again.
    m_tileBox->updateGeometry();
}

void EntryViewScreen::refreshProofPanel() {
    // One panel per root; a change of the lock makes a new one (the panel
    // takes the lock once).
    const std::pair<std::int64_t, bool> wanted{m_bundle->rootEntryId, isLocked()};
    // The panel belongs to the root and not to the visible revision, so switching between current
    // and proven keeps it. For an unchanged pair of root and lock it is just given the root again
    // and the present reload token.
    if (!m_proofPanel || m_proofPanelFor != wanted) {
        if (m_proofPanel) {
            m_proofSlot->removeWidget(m_proofPanel);
            m_proofPanel->hide();
            m_proofPanel->deleteLater();
        }
        m_proofPanel = new EntryProofPanel(m_container, m_bundle->root, m_proofRefreshKey, wanted.second,
                                           m_scroll->widget());
        m_proofPanel->setObjectName(QStringLiteral("entryProofPanel"));
        m_proofSlot->addWidget(m_proofPanel);
        m_proofPanelFor = wanted;
        return;
    }
    m_proofPanel->setEntry(m_bundle->root);
    m_proofPanel->setReloadToken(m_proofRefreshKey);
}

// ---- Loading.

QCoro::Task<> EntryViewScreen::load() {
    // Reads the bundle, then the newest proof, then records the view, and shows the body as soon
    // as these are there. The navigation list and the attachments follow while the entry can
    // already be read.
    QPointer<EntryViewScreen> self(this);
    const quint64 generation = ++m_loadGeneration;
    // Checked after each wait: if load 3 is still reading when a fling starts load 4, load 3 finds
    // a different number and leaves without touching the state. The null check has to come first,
    // since reading m_loadGeneration on a destroyed screen would be invalid.
    auto superseded = [&self, this, generation] { return !self || generation != m_loadGeneration; };
    // The generation has already been raised here, so a load still running for an earlier id
    // cannot overwrite the message afterwards.
    if (m_currentEntryId <= 0) {
        m_loading = false;
        m_error = kMissing;
        refreshUi();
        co_return;
    }
    m_loading = true;
    m_error.reset();
    refreshUi();
    try {
        // The local shared pointer keeps the repository alive while the coroutine is suspended,
        // even if the provider drops its own.
        std::shared_ptr<EntriesRepository> store = m_container.read(entriesRepositoryProvider);
        auto reading = store->getRevisionBundle(m_currentEntryId);
        std::optional<EntryRevisionBundle> bundle = co_await std::move(reading);
        if (superseded())
            co_return;
        if (!bundle) {
            m_loading = false;
            m_error = kMissing;
            refreshUi();
            co_return;
        }
        std::shared_ptr<ProofService> proofs = m_container.read(proofServiceProvider);
        auto proofReading = proofs->latestProof(bundle->rootEntryId);
        std::optional<ProofRecord> latest = co_await std::move(proofReading);
        if (superseded())
            co_return;
        std::int64_t views = 0;
        // isLocked() cannot be used here, as it looks at m_bundle, which still holds the entry
        // shown before; the test is made on the bundle just read.
        const bool locked = PrivateTag::isPrivate(bundle->current.tags) &&
                            !m_container.read(privateSessionUnlockedProvider)->isUnlocked();
        // Opening an entry that stays locked is not recorded as a view, and views remains 0.
        if (!locked) {
            std::shared_ptr<EntryViewsRepository> viewsRepo = m_container.read(entryViewsRepositoryProvider);
            // Recorded under the root: lists, topics and their rankings know
            // an edited entry by its root's id, never by its revision's.
            auto recording = viewsRepo->recordView(bundle->rootEntryId);
            views = co_await std::move(recording);
            if (superseded())
                co_return;
        }
        // Files and shares of another entry must not show under this one.
        const std::int64_t shownBefore = visibleEntryId();
        m_bundle = std::move(bundle);
        if (visibleEntryId() != shownBefore) {
            m_attachments.clear();
            m_attachmentFiles.clear();
            m_shareRecords.clear();
        }
        m_latestProof = std::move(latest);
        m_viewCount = views;
        // Shows the text before the slower steps below; loadAttachmentsFor() refreshes again once
        // the files and shares are known.
        refreshUi();
        co_await ensureNavList();
        if (superseded())
            co_return;
        co_await loadAttachmentsFor(visibleEntryId());
        if (superseded())
            co_return;
    } catch (...) {
        // The text goes into a local first, because m_error may be written only after it is clear
        // that the screen still exists and this load is the latest. A failure of an outdated load
        // is dropped without a log line.
        const QString text = errorText(std::current_exception());
        if (superseded())
            co_return;
        VelkarisLog::w(QStringLiteral("EntryView"), QStringLiteral("loading the entry failed"),
                       std::current_exception());
        m_error = text;
    }
    // Reached after success and after failure, but not by an outdated load: the newer one has set
    // the flag for itself and clears it when it is done.
    m_loading = false;
    refreshUi();
}

QCoro::Task<> EntryViewScreen::ensureNavList() {
    // The list is read once and then kept for the life of the screen, so flings follow a stable
    // order. A list that came out empty is read again at the next load.
    if (!m_navList.empty())
        co_return;
    QPointer<EntryViewScreen> self(this);
    ++m_navReads;
    std::shared_ptr<EntriesRepository> store = m_container.read(entriesRepositoryProvider);
    auto reading = store->getAllEntriesWithTags();
    const EntryList rows = co_await std::move(reading);
    // Two loads can both be waiting here. The first result stays, so the order does not change
    // under the user.
    if (!self || !m_navList.empty())
        co_return;
    std::vector<std::int64_t> ids;
    ids.reserve(rows.size());
    // System entries are left out, so a fling never lands on one; the rest keep the order in which
    // the repository returned them.
    for (const EntryWithTags& row : rows) {
        if (!SystemTags::isSystemEntry(row.tags))
            ids.push_back(row.entry.id);
    }
    m_navList = std::move(ids);
}

QCoro::Task<> EntryViewScreen::loadAttachmentsFor(std::int64_t entryId) {
    QPointer<EntryViewScreen> self(this);
    std::shared_ptr<AttachmentService> service = m_container.read(attachmentServiceProvider);
    std::shared_ptr<AttachmentStorage> storage = m_container.read(attachmentStorageProvider);
    auto listing = service->list(entryId);
    std::vector<Attachment> rows = co_await std::move(listing);
    if (!self)
        co_return;
    // Paths are resolved once here and looked up by attachment id when the tiles are built.
    QHash<std::int64_t, QString> files;
    for (const Attachment& row : rows)
        files.insert(row.id, storage->resolve(row.relativePath));
    std::shared_ptr<EntryShareRepository> shares = m_container.read(entryShareRepositoryProvider);
    auto sharesReading = shares->listForEntry(entryId);
    std::vector<EntryShareRecord> records = co_await std::move(sharesReading);
    if (!self)
        co_return;
    // The three members change together, after the last wait. If a read fails or the screen is
    // gone, none of them has been touched, so files and shares never come from two different
    // calls.
    m_attachments = std::move(rows);
    m_attachmentFiles = std::move(files);
    m_shareRecords = std::move(records);
    refreshUi();
}

// ---- Flings.

void EntryViewScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The filter sits on the application because presses and wheel steps go to the child under the
    // pointer, not to this screen. It is installed only between show and hide, and the flag
    // prevents a second installation when show events repeat, for example after the window was
    // minimised.
    if (!m_filterInstalled) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
}

void EntryViewScreen::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_filterInstalled) {
        qApp->removeEventFilter(this);
        m_filterInstalled = false;
    }
    // A gesture interrupted by hiding is dropped, so that it does not continue with old positions
    // when the screen comes back.
    m_drag.cancel();
    m_swipe.cancel();
}

// Only observes. trackFling() returns false on every path and its result is not used, so
// scrolling, clicking and selecting text work as if the filter were not there.
bool EntryViewScreen::eventFilter(QObject* watched, QEvent* event) {
    trackFling(watched, event);
    return QWidget::eventFilter(watched, event);
}

bool EntryViewScreen::trackFling(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease &&
        type != QEvent::Wheel)
        return false;
    // An application filter also sees events sent to objects that are not widgets, such as the
    // native window; the cast gives null for those.
    auto* widget = qobject_cast<QWidget*>(watched);
    // Only what happens on the body counts (not the top bar or a dialog).
    if (!widget || !widget->isWidgetType() || !m_scroll->isAncestorOf(widget))
        return false;
    if (type == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPointF delta = wheel->pixelDelta();
        const std::int64_t t = std::int64_t(wheel->timestamp());
        // A step the scroll area ignores travels on to its parents: it counts once.
        const int key = int(type) * 8 + int(wheel->phase());
        // The factor 8 leaves room for the scroll phases 0 to 4 beside the event type. Wheel is
        // type 31, so an update (phase 2) has the key 250 and an end (phase 3) 251: two phases
        // with the same timestamp both count, while a repeat of one does not.
        if (m_lastMouseType == key && m_lastMouseTime == t)
            return false;
        m_lastMouseType = key;
        m_lastMouseTime = t;
        switch (wheel->phase()) {
        case Qt::ScrollBegin:
            // Wheel events carry steps, whereas the tracker is given positions, so the steps are
            // added up from zero for each gesture.
            m_swipeOffset = {};
            m_swipe.begin(m_swipeOffset, t);
            return false;
        case Qt::ScrollUpdate:
            // An update may arrive without a begin that was seen on the body; the gesture then
            // starts with this step.
            if (!m_swipe.isActive()) {
                m_swipeOffset = {};
                m_swipe.begin(m_swipeOffset, t);
            }
            m_swipeOffset += delta;
            m_swipe.move(m_swipeOffset, t);
            return false;
        case Qt::ScrollEnd:
            handleHorizontalDragEnd(m_swipe.end(t));
            return false;
        // The steps that coast on after the fingers are lifted are ignored; the gesture was
        // already judged at ScrollEnd.
        case Qt::ScrollMomentum:
            return false;
        case Qt::NoScrollPhase: {
            // A trackpad without phases (X11): a run of small sideways steps
            // that ends in a pause. Without pixel steps the angle counts, at
            // the half pixel per eighth of a degree a wheel scrolls by.
            const QPointF step = delta.isNull() ? QPointF(wheel->angleDelta()) / 2.0 : delta;
            // Steps that are not clearly sideways belong to normal scrolling: (8, 3) counts, while
            // (3, 8) and (6, 6) do not. A sideways wheel notch with an angle of 120 and no pixel
            // step comes out as 60 here.
            if (std::abs(step.x()) <= std::abs(step.y()))
                return false;
            if (!m_swipe.isActive()) {
                m_swipeOffset = {};
                m_swipe.begin(m_swipeOffset, t);
            }
            m_swipeOffset += step;
            m_swipe.move(m_swipeOffset, t);
            // The time is kept for the timer, which has no event to take one from, and start()
            // begins the wait anew at each step. With steps at 0, 50 and 100 ms the timer fires at
            // about 220 ms, but the gesture is ended with the time 100, so the pause does not slow
            // it down.
            m_lastSwipeTime = t;
            m_swipeEnd.start();
            return false;
        }
        }
        return false;
    }
    auto* mouse = static_cast<QMouseEvent*>(event);
    const std::int64_t t = std::int64_t(mouse->timestamp());
    // An event the first widget ignores travels on to its parents as a copy
    // (its position rounded on the way): it counts once.
    if (m_lastMouseType == int(type) * 8 && m_lastMouseTime == t)
        return false;
    m_lastMouseType = int(type) * 8;
    m_lastMouseTime = t;
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() == Qt::LeftButton) {
            // Global positions are used because local ones depend on which widget receives the
            // event and would also shift if the body scrolled during the drag.
            m_drag.begin(mouse->globalPosition(), t);
            m_dragStart = widget;
        }
    } else if (type == QEvent::MouseMove) {
        // In a move event button() is empty, so the held buttons are asked instead; the release
        // below names the button that was let go.
        if (mouse->buttons() & Qt::LeftButton)
            m_drag.move(mouse->globalPosition(), t);
    } else if (mouse->button() == Qt::LeftButton && m_drag.isActive()) {
        // A drag that selects text is a selection, however fast it ends.
        if (dragSelectedText())
            m_drag.cancel();
        else
            handleHorizontalDragEnd(m_drag.end(t));
    }
    return false;
}

bool EntryViewScreen::dragSelectedText() const {
    // The press often lands on an inner part such as the viewport of a text edit, so the search
    // climbs from there towards the scroll area. The first text widget on the way gives the
    // answer.
    for (QWidget* w = m_dragStart; w && w != m_scroll; w = w->parentWidget()) {
        if (auto* text = qobject_cast<QTextEdit*>(w))
            return text->textCursor().hasSelection();
        if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
            return plain->textCursor().hasSelection();
        if (auto* label = qobject_cast<QLabel*>(w))
            return label->hasSelectedText();
        if (auto* line = qobject_cast<QLineEdit*>(w))
            return line->hasSelectedText();
    }
    return false;
}

// Mouse drags, trackpad gestures with phases and those ended by the timer all finish here. The
// rule turns the speed into a step, and 0 means that the movement was no fling.
void EntryViewScreen::handleHorizontalDragEnd(double velocity) {
    const int step = EntryViewRules::navigationStep(velocity);
    if (step != 0)
        navigateBy(step);
}

void EntryViewScreen::navigateBy(int step) {
    if (!m_bundle || m_navList.empty())
        return;
    // The step counts from the root of the bundle now shown, whichever mode is active, and not
    // from an entry that is still being loaded. Without a target the screen stays as it is.
    const std::optional<std::int64_t> target =
        EntryViewRules::navigationTarget(m_navList, m_bundle->rootEntryId, step);
    if (!target)
        return;
    m_currentEntryId = *target;
    // The mode goes back to current before loading, so the next entry does not open as a proven
    // snapshot because the last one was viewed that way.
    m_mode = EntryViewMode::current;
    load();
}

QCoro::Task<> EntryViewScreen::switchMode(EntryViewMode mode) {
    // Choosing the mode that is already active needs no reading; the refresh just brings the
    // control back in line with m_mode.
    if (!m_bundle || mode == m_mode) {
        refreshUi();
        co_return;
    }
    QPointer<EntryViewScreen> self(this);
    m_mode = mode;
    m_loading = true;
    // The text of the other version is already in the bundle and appears at once; only its
    // attachments and shares have to be waited for.
    refreshUi();
    const std::int64_t id =
        mode == EntryViewMode::proven ? m_bundle->root.entry.id : m_bundle->current.entry.id;
    try {
        co_await loadAttachmentsFor(id);
    } catch (...) {
        // Unlike in load(), a failure here is only logged: the text of the chosen version is
        // readable without its files, so the body is not replaced by an error message.
        VelkarisLog::w(QStringLiteral("EntryView"), QStringLiteral("loading attachments failed"),
                       std::current_exception());
    }
    if (!self)
        co_return;
    m_loading = false;
    refreshUi();
}

// Takes a changed checklist into the bundle in memory; nothing is stored here. The refresh finds a
// new content key of the same kind, so the checklist is updated in place and not rebuilt. In
// proven mode the call is ignored, because the snapshot must keep its text.
void EntryViewScreen::applyTodoContent(const QString& content) {
    if (!m_bundle || m_mode == EntryViewMode::proven)
        return;
    m_bundle->current.entry.content = content;
    refreshUi();
}

namespace entry_view_screen_detail {
// A namespace-scope object whose constructor runs during static initialisation, so the route
// "entry" is registered without anyone calling into this code. The factory creates the screen
// without a parent, which leaves ownership to the caller.
const ScreenRegistry::Registration kEntryRoute{
    "entry", [](const RouteMatch& match, ProviderContainer& container) -> QWidget* {
        return new EntryViewScreen(container, match.entryId);
    }};
} // namespace entry_view_screen_detail

} // namespace velkaris
