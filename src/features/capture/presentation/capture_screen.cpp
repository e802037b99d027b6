// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "capture_screen.h"

#include "capture_tag_chip.h"
#include "core/debug/secret_redaction.h"
#include "core/debug/velkaris_log.h"
#include "core/entry/entries_repository.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "core/share/url_metadata_service.h"
#include "core/tags/tag_suggestion_aligner.h"
#include "core/tags/tag_utils.h"
#include "core/tasks/interactive_work_gate.h"
#include "core/url/link_opener.h"
#include "core/url/url_utils.h"
#include "features/capture/data/capture_draft_session.h"
#include "features/capture/domain/pdf_entry_enrichment.h"
#include "core/attachments/attachment_service.h"
#include "shared/private_entry/private_pin_dialog.h"
#include "features/proof/data/proof_service.h"
#include "features/proof/presentation/entry_proof_panel.h"
#include "shared/utils/clock.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/entry_content_editor.h"
#include "shared/widgets/entry_content_editor_controller.h"
#include "shared/widgets/entry_markdown_editor.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velkaris {

namespace capture_screen_detail {

// The widest the form grows; on wide windows it stays centred.
constexpr int kFormMaxWidth = 860;

// A section of the form: a rounded card with its title in capitals above the
// fields.
class CaptureSectionCard : public QFrame {
public:
    // The title label is made a direct child of the card, and it has to stay one: retranslate()
    // holds just the label and gets back to the card through its parentWidget(). restyle() comes
    // last because it needs m_title.
    explicit CaptureSectionCard(QWidget* parent) : QFrame(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 14, 16, 16);
        column->setSpacing(8);
        m_title = new QLabel(this);
        QFont f = kitFont(KitTextRole::labelSmall, font());
        f.setWeight(QFont::Bold);
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
        m_title->setFont(f);
        column->addWidget(m_title);
        restyle();
    }
    QLabel* title() const { return m_title; }
    // The cast holds because the constructor installs a QVBoxLayout on the card. Giving the card
    // another kind of layout would break it.
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }
    // The capitals are made here, so callers pass the normal wording: "Content" is shown as
    // "CONTENT".
    void setTitle(const QString& text) { m_title->setText(text.toUpper()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The fill and the outline are looked up at each paint, so a theme change needs nothing
        // stored for them. The title's colour is different, because it is kept in a palette; see
        // restyle().
        const KitColorScheme& s = KitColorScheme::of(this);
        const QColor fill = s.dark ? AppTheme::dark().cardColor() : AppTheme::light().cardColor();
        QPainterPath path;
        // A pen one pixel wide is centred on its path. Moving the path in by half a pixel puts the
        // outline on whole pixels, from 0 to 1 at the left edge, instead of letting the widget's
        // border cut half of it off.
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p.fillPath(path, fill);
        p.setPen(QPen(s.outlineVariant(), 1));
        p.drawPath(path);
    }
    void changeEvent(QEvent* event) override {
        QFrame::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            restyle();
    }

private:
    // Once set on the label, this colour no longer follows the palette of the card, so it has to
    // be set again after a palette change. The event that this causes goes to the label and not to
    // the card, so changeEvent() does not loop.
    void restyle() {
        QPalette p = m_title->palette();
        p.setColor(QPalette::WindowText, KitColorScheme::of(this).primary);
        m_title->setPalette(p);
    }
    QLabel* m_title;
};

// A banner in error colours (the trash banner).
class CaptureErrorBanner : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KitColorScheme& s = KitColorScheme::of(this);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        p.fillPath(path, s.errorContainerOrError());
        p.setPen(QPen(withOpacity(s.error, 0.5), 1));
        p.drawPath(path);
    }
};

QLabel* captionLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont f = kitFont(KitTextRole::bodySmall, label->font());
    f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

// Writes the colour into the label's own palette, where it stays through a change of theme. That
// is why refreshUi(), which runs after a PaletteChange, calls this again for its labels.
void setMuted(QLabel* label) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, KitColorScheme::of(label).onSurfaceVariant());
    label->setPalette(p);
}

// Keeps the form at its widest width, centred.
class CaptureFormColumn : public QWidget {
public:
    explicit CaptureFormColumn(QWidget* parent) : QWidget(parent) {}
};

} // namespace capture_screen_detail

namespace csd = capture_screen_detail;

// Sets the screen up for one of two cases. Without an entry id it is a new note: the fields are
// filled from `args` and draft mode starts at once. With an id the loading page is shown and
// loadEntry() fills the fields later. In both cases the fields are filled before the autosave
// listeners are attached, so that filling them does not count as an edit.
CaptureScreen::CaptureScreen(ProviderContainer& container, std::optional<std::int64_t> entryId,
                             CaptureArgs args, QWidget* parent)
    : QWidget(parent), m_container(container), m_args(std::move(args)),
      m_work(std::make_shared<CaptureWorkState>()), m_loading(entryId.has_value()) {
    setObjectName(QStringLiteral("captureScreen"));
    // Must be set before loadEntry() starts, because that reads the id without testing it.
    m_work->entryId = entryId;
    // Background jobs wait while an editor is open.
    InteractiveWorkGate::enter();
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { applicationStateChanged(state); });
    // The callback carries a QPointer and not a bare `this`, so flushFor() gets null instead of a
    // dangling address if it is called after the screen is gone. The destructor removes the
    // registration, using the same pointer to name it.
    CaptureDraftSession::setActiveFlusher(this,
                                          [self = QPointer<CaptureScreen>(this)] { return flushFor(self); });

    // Has to exist before buildUi(), which hands it to the editor view.
    m_contentEditor = new EntryContentEditorController(m_args.content.value_or(QString()), true, this);
    // Single shot: one start of the timer leads to one draft write, and without a new start
    // nothing more is written.
    m_draftTimer.setSingleShot(true);
    m_draftTimer.setInterval(kDraftDelay);
    connect(&m_draftTimer, &QTimer::timeout, this, [this] { persistDraftNow(); });

    buildUi();
    // Arguments that are not given become empty fields. In edit mode these are provisional values,
    // which loadEntry() replaces once the stored entry has been read.
    m_metadata->setPlainText(m_args.metadata.value_or(QString()));
    m_title->setText(m_args.title.value_or(QString()));
    m_source->setText(m_args.source.value_or(QString()));
    if (m_args.tagsText && !m_args.tagsText->trimmed().isEmpty())
        m_tagSet.reset(TagUtils::parseCommaSeparated(*m_args.tagsText));
    if (m_args.sharedFiles)
        m_work->pendingFiles = *m_args.sharedFiles;
    rebuildAttachments();

    if (!isEditMode()) {
        m_draftMode = true;
        attachDraftAutosaveListeners();
        // After the first frame: the link of shared content, and shared PDFs.
        if (!m_args.skipLinkEnrichment.value_or(false))
            QTimer::singleShot(0, this, [this] { enrichFromUrlIfNeeded(); });
        // Goes by the file name alone, and one match is enough: a share of photo.jpg and
        // report.pdf queues the job once. Passing `this` as the timer's context drops the call if
        // the screen is deleted before the event loop reaches it.
        const bool anyPdf = std::any_of(
            m_work->pendingFiles.begin(), m_work->pendingFiles.end(),
            [](const SharedAttachment& f) { return PdfEntryEnrichment::isPdfFileName(f.displayName); });
        if (anyPdf)
            QTimer::singleShot(0, this, [this] { enrichFromPendingPdfs(); });
    } else {
        // The coroutine runs until it first has to wait and then returns here, while the rest of
        // the load continues from the event loop. The calls below therefore normally run with
        // m_loading still set, and refreshUi() shows the loading page.
        loadEntry();
    }
    retranslate();
    rebuildChips();
    refreshUi();
}

// Undoes what the constructor registered. enter() and leave() have to stay paired, or background
// jobs would go on waiting after the editor has closed. Stopping the timer drops a draft write
// that is still waiting; nothing is written from here. m_contentEditor is a child object, so it
// still exists when dispose() is called and is deleted afterwards by the QObject base.
CaptureScreen::~CaptureScreen() {
    CaptureDraftSession::clearActiveFlusher(this);
    m_draftTimer.stop();
    InteractiveWorkGate::leave();
    m_contentEditor->dispose();
}

// Creates the widget tree once, most of it without text and without deciding what is visible.
// retranslate() supplies the wording and refreshUi() the state, so a new widget usually needs an
// entry in one or both of them.
void CaptureScreen::buildUi() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Title bar: back arrow, title, actions.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("captureBack"));
    // Esc and the mouse's back button leave through here, asking first.
    m_back->setProperty(BackAction::kTopBarBackProperty, true);
    m_back->setAutoRaise(true);
    m_back->setIconSize(QSize(24, 24));
    m_back->setCursor(Qt::PointingHandCursor);
    connect(m_back, &QToolButton::clicked, this, [this] { requestLeave(); });
    m_barTitle = new AppBarTitle(QString(), this);
    m_saveAction = new QToolButton(this);
    m_saveAction->setObjectName(QStringLiteral("captureSaveAction"));
    m_saveAction->setAutoRaise(true);
    m_saveAction->setIconSize(QSize(24, 24));
    m_saveAction->setCursor(Qt::PointingHandCursor);
    connect(m_saveAction, &QToolButton::clicked, this, [this] { save(); });
    // Stands in for the save action while a save runs. refreshUi() shows the ring when m_saving is
    // set and the action when it is not, so the two are not visible together.
    m_saveActionRing = new ProgressRing(20, 2, this);
    m_saveActionRing->setFixedSize(32, 32);
    bar->addWidget(m_back);
    bar->addWidget(m_barTitle, 1);
    m_shareAction = new QToolButton(this);
    m_shareAction->setObjectName(QStringLiteral("captureShareAction"));
    m_shareAction->setAutoRaise(true);
    m_shareAction->setIconSize(QSize(22, 22));
    m_shareAction->setCursor(Qt::PointingHandCursor);
    connect(m_shareAction, &QToolButton::clicked, this, [this] { shareEntry(); });
    bar->addWidget(m_shareAction);
    bar->addWidget(m_saveAction);
    bar->addWidget(m_saveActionRing);
    root->addLayout(bar);

    m_pages = new QStackedWidget(this);
    root->addWidget(m_pages, 1);

    auto* loadingPage = new QWidget(m_pages);
    auto* loadingLayout = new QVBoxLayout(loadingPage);
    auto* loadingRing = new ProgressRing(36, 3, loadingPage);
    loadingLayout->addStretch();
    loadingLayout->addWidget(loadingRing, 0, Qt::AlignHCenter);
    loadingLayout->addStretch();
    // This is page 0. refreshUi() and showsLoadingPage() use the pages by number, so they must be
    // added in this order: loading, form, error.
    m_pages->addWidget(loadingPage);

    auto* scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("captureScroll"));
    // The canvas takes the width of the viewport, so wrapping labels reflow with the window. With
    // the horizontal bar switched off, this is what keeps the form within reach.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* canvas = new QWidget(scroll);
    auto* centre = new QHBoxLayout(canvas);
    centre->setContentsMargins(16, 4, 16, 24);
    auto* formHost = new csd::CaptureFormColumn(canvas);
    formHost->setMaximumWidth(csd::kFormMaxWidth);
    // The form has the stretch and takes the width first, up to its maximum; what is left over
    // goes to the two empty spacers in equal parts. On a canvas 1200 wide, the margins leave 1168,
    // the form takes 860 and about 154 remain on each side.
    centre->addStretch(0);
    centre->addWidget(formHost, 1);
    centre->addStretch(0);
    m_form = new QVBoxLayout(formHost);
    m_form->setContentsMargins(0, 0, 0, 0);
    m_form->setSpacing(14);
    scroll->setWidget(canvas);
    m_pages->addWidget(scroll);

    // A load that failed: the error alone, and no form that a save could
    // write over the stored entry with.
    auto* errorPage = new QWidget(m_pages);
    auto* errorLayout = new QVBoxLayout(errorPage);
    errorLayout->setContentsMargins(24, 24, 24, 24);
    m_loadErrorText = new QLabel(errorPage);
    m_loadErrorText->setObjectName(QStringLiteral("captureLoadError"));
    m_loadErrorText->setWordWrap(true);
    m_loadErrorText->setAlignment(Qt::AlignCenter);
    m_loadErrorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLayout->addStretch();
    errorLayout->addWidget(m_loadErrorText);
    errorLayout->addStretch();
    m_pages->addWidget(errorPage);

    // Information lines: draft mode, and work in progress.
    m_draftLine = new QWidget(formHost);
    m_draftLine->setObjectName(QStringLiteral("captureDraftLine"));
    auto* draftRow = new QHBoxLayout(m_draftLine);
    draftRow->setContentsMargins(4, 0, 4, 0);
    draftRow->setSpacing(8);
    m_draftIcon = new QLabel(m_draftLine);
    m_draftIcon->setFixedSize(18, 18);
    m_draftText = new QLabel(m_draftLine);
    m_draftText->setWordWrap(true);
    draftRow->addWidget(m_draftIcon);
    draftRow->addWidget(m_draftText, 1);
    m_form->addWidget(m_draftLine);

    m_progressLine = new QWidget(formHost);
    auto* progressRow = new QHBoxLayout(m_progressLine);
    progressRow->setContentsMargins(4, 0, 4, 0);
    progressRow->setSpacing(8);
    auto* progressRing = new ProgressRing(16, 2, m_progressLine);
    m_progressText = new QLabel(m_progressLine);
    progressRow->addWidget(progressRing);
    progressRow->addWidget(m_progressText, 1);
    m_form->addWidget(m_progressLine);

    // Content.
    auto* content = new csd::CaptureSectionCard(formHost);
    m_contentTitle = content->title();
    m_titleCaption = csd::captionLabel(content);
    m_title = new QLineEdit(content);
    m_title->setObjectName(QStringLiteral("captureTitle"));
    QFont titleFont = kitFont(KitTextRole::titleMedium, m_title->font());
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setMinimumHeight(40);
    // The editor keeps the label and hint it is made with.
    m_editorView =
        new EntryContentEditor(m_contentEditor, tr("Content"), tr("Note or shared text"), true, content);
    content->column()->addWidget(m_titleCaption);
    content->column()->addWidget(m_title);
    content->column()->addSpacing(6);
    content->column()->addWidget(m_editorView);
    m_form->addWidget(content);

    // Classification.
    auto* classification = new csd::CaptureSectionCard(formHost);
    m_classificationTitle = classification->title();
    m_sourceCaption = csd::captionLabel(classification);
    auto* sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(8);
    m_source = new QLineEdit(classification);
    m_source->setObjectName(QStringLiteral("captureSource"));
    // The hint shapes on-screen keyboards and does not check the text. The field may hold a plain
    // phrase as well as a URL, as its placeholder shows.
    m_source->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    m_openLink = new QPushButton(classification);
    m_openLink->setObjectName(QStringLiteral("captureOpenLink"));
    m_openLink->setCursor(Qt::PointingHandCursor);
    m_openLink->setFlat(true);
    connect(m_openLink, &QPushButton::clicked, this, [this] {
        // The link is searched for at the moment of the click, in the text as it stands then. The
        // field may hold other words around it; the first URL found is opened, and without one the
        // click does nothing.
        if (const auto link = UrlUtils::findFirstUrl(m_source->text())) {
            std::shared_ptr<LinkOpener> opener = m_container.read(linkOpenerProvider);
            opener->open(*link);
        }
    });
    sourceRow->addWidget(m_source, 1);
    sourceRow->addWidget(m_openLink);
    classification->column()->addWidget(m_sourceCaption);
    classification->column()->addLayout(sourceRow);
    classification->column()->addSpacing(6);

    auto* tagRow = new QHBoxLayout;
    tagRow->setSpacing(10);
    auto* tagColumn = new QVBoxLayout;
    tagColumn->setSpacing(4);
    m_tagsCaption = csd::captionLabel(classification);
    m_tagInput = new QLineEdit(classification);
    m_tagInput->setObjectName(QStringLiteral("captureTagInput"));
    m_tagInput->setInputMethodHints(Qt::ImhUppercaseOnly);
    connect(m_tagInput, &QLineEdit::returnPressed, this, [this] { addTagsFromInput(); });
    m_tagsHelper = new QLabel(classification);
    m_tagsHelper->setWordWrap(true);
    m_tagsHelper->setFont(kitFont(KitTextRole::bodySmall, m_tagsHelper->font()));
    tagColumn->addWidget(m_tagsCaption);
    tagColumn->addWidget(m_tagInput);
    tagColumn->addWidget(m_tagsHelper);
    auto* extractColumn = new QVBoxLayout;
    extractColumn->setSpacing(0);
    auto* extractRow = new QHBoxLayout;
    extractRow->setSpacing(6);
    m_extract = new QPushButton(classification);
    m_extract->setObjectName(QStringLiteral("captureExtractTags"));
    m_extract->setCursor(Qt::PointingHandCursor);
    m_extract->setMinimumHeight(34);
    connect(m_extract, &QPushButton::clicked, this, [this] { extractTags(); });
    m_extractRing = new ProgressRing(16, 2, classification);
    extractRow->addWidget(m_extractRing);
    extractRow->addWidget(m_extract);
    // Moves the button down by the height of the caption plus the 4 pixels of spacing in the tag
    // column, so that it starts level with the tag input. A caption 16 pixels high gives a gap of
    // 20. A change to the spacing of that column has to be repeated here.
    extractColumn->addSpacing(m_tagsCaption->sizeHint().height() + 4);
    extractColumn->addLayout(extractRow);
    extractColumn->addStretch();
    tagRow->addLayout(tagColumn, 1);
    tagRow->addLayout(extractColumn);
    classification->column()->addLayout(tagRow);

    m_chipBox = new QWidget(classification);
    m_chipBox->setObjectName(QStringLiteral("captureChips"));
    m_chipFlow = new FlowLayout(8, 8, m_chipBox);
    m_chipFlow->setContentsMargins(0, 4, 0, 0);
    // The row keeps one chip's height while it is empty: a new note's first
    // write adds the "DRAFT" chip a moment after the first keystroke, and
    // everything below the tags would otherwise jump under the pointer.
    int chipHeight = 0;
    // The probe chips are temporaries that are measured and destroyed at once, without being
    // shown. The taller of the two counts, and the top margin of the flow is added below: a chip
    // 28 pixels high gives a row of at least 32.
    for (const QString& probe : {QStringLiteral("DRAFT"), QStringLiteral("TAG")})
        chipHeight = std::max(chipHeight, CaptureTagChip(probe, false, [] {}).sizeHint().height());
    m_chipBox->setMinimumHeight(chipHeight + m_chipFlow->contentsMargins().top());
    classification->column()->addWidget(m_chipBox);
    m_legend = new QLabel(classification);
    m_legend->setObjectName(QStringLiteral("captureTagLegend"));
    m_legend->setFont(kitFont(KitTextRole::bodySmall, m_legend->font()));
    classification->column()->addWidget(m_legend);
    m_form->addWidget(classification);

    // Metadata.
    auto* metadata = new csd::CaptureSectionCard(formHost);
    m_metadataTitle = metadata->title();
    m_metadataCaption = csd::captionLabel(metadata);
    m_metadata = new QPlainTextEdit(metadata);
    m_metadata->setObjectName(QStringLiteral("captureMetadata"));
    m_metadata->setFont(kitFont(KitTextRole::bodySmall, m_metadata->font()));
    m_metadata->setTabChangesFocus(true);
    m_metadata->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Kept apart from the autosave connection further down, because the height has to follow the
    // text even while the autosave listeners are not attached, such as when loadEntry() fills the
    // field.
    connect(m_metadata, &QPlainTextEdit::textChanged, this, [this] { fitMetadataHeight(); });
    metadata->column()->addWidget(m_metadataCaption);
    metadata->column()->addWidget(m_metadata);
    m_form->addWidget(metadata);

    // Attachments.
    auto* attachmentsCard = new csd::CaptureSectionCard(formHost);
    m_attachmentsTitle = attachmentsCard->title();
    // Takes the title out of the column so that it can share a row with the add button. This
    // changes the layout and not the parent: the label remains a child of the card, which
    // retranslate() depends on. The new row goes in at index 0, where the title was.
    attachmentsCard->column()->removeWidget(m_attachmentsTitle);
    auto* attachmentsHeader = new QHBoxLayout;
    attachmentsHeader->addWidget(m_attachmentsTitle, 1);
    m_addFiles = new QPushButton(attachmentsCard);
    m_addFiles->setObjectName(QStringLiteral("captureAddFiles"));
    m_addFiles->setFlat(true);
    m_addFiles->setCursor(Qt::PointingHandCursor);
    connect(m_addFiles, &QPushButton::clicked, this, [this] { pickFiles(); });
    attachmentsHeader->addWidget(m_addFiles);
    attachmentsCard->column()->insertLayout(0, attachmentsHeader);
    m_tileBox = new QWidget(attachmentsCard);
    m_tileFlow = new FlowLayout(10, 10, m_tileBox);
    m_tileFlow->setContentsMargins(0, 0, 0, 0);
    attachmentsCard->column()->addWidget(m_tileBox);
    m_noFiles = new QLabel(attachmentsCard);
    m_noFiles->setObjectName(QStringLiteral("captureNoFiles"));
    attachmentsCard->column()->addWidget(m_noFiles);
    m_form->addWidget(attachmentsCard);

    // An empty place in the form that fixes where the proof panel will appear. It takes no widget
    // until showProofPanel() adds one.
    m_proofSlot = new QVBoxLayout;
    m_proofSlot->setContentsMargins(0, 0, 0, 0);
    m_form->addLayout(m_proofSlot);

    m_autoProveBoxHost = new QWidget(formHost);
    auto* autoProveColumn = new QVBoxLayout(m_autoProveBoxHost);
    autoProveColumn->setContentsMargins(4, 0, 4, 0);
    autoProveColumn->setSpacing(2);
    m_autoProveBox = new QCheckBox(m_autoProveBoxHost);
    m_autoProveBox->setObjectName(QStringLiteral("captureAutoProve"));
    connect(m_autoProveBox, &QCheckBox::toggled, this, [this](bool on) { m_autoProve = on; });
    m_autoProveText = new QLabel(m_autoProveBoxHost);
    m_autoProveText->setWordWrap(true);
    m_autoProveText->setFont(kitFont(KitTextRole::bodySmall, m_autoProveText->font()));
    autoProveColumn->addWidget(m_autoProveBox);
    autoProveColumn->addWidget(m_autoProveText);
    m_form->addWidget(m_autoProveBoxHost);

    m_trashBanner = new csd::CaptureErrorBanner(formHost);
    m_trashBanner->setObjectName(QStringLiteral("captureTrashBanner"));
    auto* trashRow = new QHBoxLayout(m_trashBanner);
    trashRow->setContentsMargins(14, 10, 14, 10);
    trashRow->setSpacing(10);
    auto* trashIcon = new QLabel(m_trashBanner);
    // This label has no member of its own. refreshUi() finds it under this name to set its
    // picture, so the two names must match.
    trashIcon->setObjectName(QStringLiteral("trashIcon"));
    trashIcon->setFixedSize(20, 20);
    m_trashText = new QLabel(m_trashBanner);
    m_trashText->setWordWrap(true);
    trashRow->addWidget(trashIcon);
    trashRow->addWidget(m_trashText, 1);
    m_form->addWidget(m_trashBanner);

    auto* saveRow = new QHBoxLayout;
    m_saveButton = new QPushButton(formHost);
    m_saveButton->setObjectName(QStringLiteral("captureSaveButton"));
    m_saveButton->setMinimumHeight(44);
    m_saveButton->setCursor(Qt::PointingHandCursor);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(); });
    m_saveButtonRing = new ProgressRing(20, 2, formHost);
    saveRow->addWidget(m_saveButton, 1);
    saveRow->addWidget(m_saveButtonRing);
    m_form->addLayout(saveRow);
    // The trash actions of an existing entry.
    m_trashRow = new QWidget(formHost);
    auto* trashButtons = new QHBoxLayout(m_trashRow);
    trashButtons->setContentsMargins(0, 0, 0, 0);
    trashButtons->setSpacing(10);
    m_moveToTrash = new QPushButton(m_trashRow);
    m_moveToTrash->setObjectName(QStringLiteral("captureMoveToTrash"));
    m_restore = new QPushButton(m_trashRow);
    m_restore->setObjectName(QStringLiteral("captureRestore"));
    m_deleteForever = new QPushButton(m_trashRow);
    m_deleteForever->setObjectName(QStringLiteral("captureDeleteForever"));
    for (QPushButton* b : {m_moveToTrash, m_restore, m_deleteForever}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(40);
        trashButtons->addWidget(b, 1);
    }
    connect(m_moveToTrash, &QPushButton::clicked, this, [this] { moveToTrash(); });
    connect(m_restore, &QPushButton::clicked, this, [this] { restoreFromTrash(); });
    connect(m_deleteForever, &QPushButton::clicked, this, [this] { deletePermanently(); });
    m_form->addWidget(m_trashRow);
    m_form->addStretch(1);

    // This and the next two connections exist from the start but do not schedule a draft until
    // m_draftListenersAttached is set. Without that test, the setText() calls of the constructor
    // and of loadEntry() would count as edits and start a draft write.
    connect(m_title, &QLineEdit::textChanged, this, [this] {
        if (m_draftListenersAttached)
            scheduleDraftAutosave();
    });
    connect(m_source, &QLineEdit::textChanged, this, [this] {
        // Comes before the test, because the link button depends on the text even when the text
        // was filled in by code.
        updateOpenLink();
        if (m_draftListenersAttached)
            scheduleDraftAutosave();
    });
    connect(m_metadata, &QPlainTextEdit::textChanged, this, [this] {
        if (m_draftListenersAttached)
            scheduleDraftAutosave();
    });
    // An empty field has sent no textChanged yet, so its first height is set by hand. It comes out
    // at the minimum of two lines.
    fitMetadataHeight();
}

// Sets the fixed wording, both at construction and after a LanguageChange, so that a text is
// written in one place. It needs the finished widget tree and must not run before buildUi().
void CaptureScreen::retranslate() {
    m_back->setToolTip(tr("Back"));
    m_back->setAccessibleName(tr("Back"));
    m_saveAction->setToolTip(tr("Save"));
    m_shareAction->setToolTip(tr("Share"));
    m_shareAction->setAccessibleName(tr("Share"));
    m_saveAction->setAccessibleName(tr("Save"));
    // The cast relies on the title labels being direct children of their cards. Moving a title
    // into another container widget would make it invalid.
    static_cast<csd::CaptureSectionCard*>(m_contentTitle->parentWidget())->setTitle(tr("Content"));
    static_cast<csd::CaptureSectionCard*>(m_classificationTitle->parentWidget())
        ->setTitle(tr("Classification"));
    static_cast<csd::CaptureSectionCard*>(m_metadataTitle->parentWidget())->setTitle(tr("Metadata"));
    // richEditor() can be null, and then there is no label or hint to renew here.
    if (EntryMarkdownEditor* rich = m_editorView->richEditor()) {
        rich->setLabel(tr("Content"));
        rich->setHint(tr("Note or shared text"));
    }
    m_titleCaption->setText(tr("Title (optional)"));
    m_title->setPlaceholderText(tr("Short title"));
    m_sourceCaption->setText(tr("Source"));
    m_source->setPlaceholderText(tr("e.g. URL or \"Shared from browser\""));
    m_openLink->setText(tr("Open link"));
    m_tagsCaption->setText(tr("Tags"));
    m_tagsHelper->setText(tr("Tags are stored in uppercase automatically."));
    m_tagInput->setPlaceholderText(QStringLiteral("TAG1, TAG2, TAG3"));
    m_extract->setText(tr("Extract tags from content"));
    m_legend->setText(tr("Filled = existing · outlined = suggested"));
    m_metadataCaption->setText(tr("Metadata"));
    m_metadata->setPlaceholderText(tr("Technical details, e.g. share source (one per line)"));
    m_draftText->setText(tr("Draft — tap Save when finished"));
    m_autoProveBox->setText(tr("Create proof automatically when saving"));
    m_autoProveText->setText(
        tr("Stores a digital fingerprint on the blockchain after save. No confidential data "
           "leaves your device."));
    m_saveButton->setText(tr("Save"));
    static_cast<csd::CaptureSectionCard*>(m_attachmentsTitle->parentWidget())->setTitle(tr("Attachments"));
    m_addFiles->setText(tr("Add"));
    m_noFiles->setText(tr("No files attached yet."));
    m_moveToTrash->setText(tr("Move to trash"));
    m_restore->setText(tr("Restore from trash"));
    m_deleteForever->setText(tr("Delete permanently"));
    // The wording that depends on state, such as the bar title, the progress text and the days
    // left in the trash, is set in refreshUi(), so that has to follow a change of language as
    // well.
    refreshUi();
}

QString CaptureScreen::titleBarText() const {
    return m_barTitle->title();
}

bool CaptureScreen::showsLoadingPage() const {
    return m_pages->currentIndex() == 0;
}

bool CaptureScreen::isTrashed() const {
    // There is no separate flag for this: the tag set decides, so a change to the tags can change
    // the answer.
    return TrashTag::isTrashed(m_tagSet.tags());
}

Instant CaptureScreen::now() const {
    // Takes the time from the container's clock, so overriding clockProvider also moves the trash
    // countdown.
    return m_container.read(clockProvider)->now();
}

// Reads the chips from the layout, in the order they are shown, so no second list has to be kept
// in step. Chips that rebuildChips() has taken out but not yet deleted do not appear here.
std::vector<CaptureTagChip*> CaptureScreen::chips() const {
    std::vector<CaptureTagChip*> out;
    for (int i = 0; i < m_chipFlow->count(); ++i) {
        if (auto* chip = qobject_cast<CaptureTagChip*>(m_chipFlow->itemAt(i)->widget()))
            out.push_back(chip);
    }
    return out;
}

// Derives visibility, enabled state, icons and colours from the members. It can be called
// repeatedly, and code that changes m_saving, m_loading, m_loadError, m_draftMode or
// m_extractingTags has to call it for the change to show. It does not touch what the user has
// typed.
void CaptureScreen::refreshUi() {
    const KitColorScheme& s = KitColorScheme::of(this);
    const bool loadingEdit = isEditMode() && m_loading;
    const bool failed = m_loadError.has_value();
    m_barTitle->setTitle(isEditMode() ? tr("Edit entry") : tr("New"));
    // Loading wins over failure, and failure wins over the form. A load that failed must therefore
    // clear m_loading, as loadEntry() does, or the error page would stay hidden behind the loading
    // page.
    m_pages->setCurrentIndex(loadingEdit ? 0 : failed ? 2 : 1);
    if (failed)
        m_loadErrorText->setText(tr("Error: ") + *m_loadError);
    m_back->setIcon(FontIcon::icon(QStringLiteral("arrow_back"), s.onSurface));
    m_saveAction->setIcon(FontIcon::icon(QStringLiteral("check"), s.onSurface));
    m_saveAction->setVisible(!m_saving && !loadingEdit && !failed);
    m_saveActionRing->setVisible(m_saving);
    // Share: in edit mode or once a draft is stored; hidden while saving.
    m_shareAction->setIcon(FontIcon::icon(QStringLiteral("share"), s.onSurface));
    m_shareAction->setVisible(!loadingEdit && !failed && !m_saving &&
                              (isEditMode() || m_work->workingEntryId().has_value()));
    m_shareAction->setEnabled(!m_sharing);
    m_saveActionRing->setColor(s.primary);

    m_draftLine->setVisible(m_draftMode);
    m_draftIcon->setPixmap(
        FontIcon::pixmap(QStringLiteral("edit_note"), 18, s.tertiaryOrSecondary(), devicePixelRatioF()));
    csd::setMuted(m_draftText);
    m_progressLine->setVisible(m_extractingTags || m_analyzingLink);
    // When both jobs run at once, the text names the tag extraction. The line stays until both
    // flags are clear.
    m_progressText->setText(m_extractingTags ? tr("Extracting tags…") : tr("Analyzing link…"));

    m_editorView->setEditorEnabled(!m_saving);
    m_extract->setEnabled(!m_saving && !m_extractingTags);
    m_extract->setIcon(FontIcon::icon(QStringLiteral("auto_awesome"), s.onPrimary));
    m_extractRing->setVisible(m_extractingTags);
    m_openLink->setIcon(FontIcon::icon(QStringLiteral("open_in_new"), s.primary));
    updateOpenLink();
    csd::setMuted(m_tagsHelper);
    csd::setMuted(m_legend);
    csd::setMuted(m_autoProveText);

    // Asked again at each refresh, so a change in the proof settings shows at the next one. An
    // existing entry does not get the box even when the service is configured.
    const bool configured = m_container.read(proofServiceProvider)->isConfigured();
    m_autoProveBoxHost->setVisible(!isEditMode() && configured);
    m_autoProveBox->setEnabled(!m_saving);

    const bool trashed = isEditMode() && isTrashed();
    m_trashBanner->setVisible(trashed);
    if (trashed) {
        const Instant current = now();
        // If the entry carries no time of being trashed, the present moment stands in and the
        // countdown runs from now. The number is worked out at each refresh and does not move by
        // itself in between. With 3 days left the banner gives the number; at 0 or below it says
        // that deletion is scheduled.
        const int days = TrashTag::daysUntilPurge(m_trashedAt.value_or(current), current);
        m_trashText->setText(days > 0 ? tr("In trash · %1 days until permanent deletion").arg(days)
                                      : tr("In trash · scheduled for permanent deletion"));
        QPalette p = m_trashText->palette();
        p.setColor(QPalette::WindowText, s.dark ? s.onSurface : s.error);
        m_trashText->setPalette(p);
        if (auto* icon = m_trashBanner->findChild<QLabel*>(QStringLiteral("trashIcon")))
            icon->setPixmap(FontIcon::pixmap(QStringLiteral("delete"), 20, s.dark ? s.onSurface : s.error,
                                             devicePixelRatioF()));
    }

    m_saveButton->setEnabled(!m_saving);
    m_back->setEnabled(!m_saving);
    m_saveButton->setIcon(FontIcon::icon(QStringLiteral("check"), s.onPrimary));
    // The third colour is named with its alpha part, because plain name() leaves alpha out and the
    // disabled button would then get the full primary colour. The style sheet holds fixed colours,
    // so it is built anew at each refresh to follow the theme.
    m_saveButton->setStyleSheet(
        QStringLiteral("QPushButton#captureSaveButton { background: %1; color: %2; "
                       "border: none; border-radius: 10px; font-weight: 600; }"
                       "QPushButton#captureSaveButton:disabled { background: %3; }")
            .arg(s.primary.name(), s.onPrimary.name(), withOpacity(s.primary, 0.45).name(QColor::HexArgb)));
    m_saveButtonRing->setVisible(m_saving);
    m_saveButtonRing->setColor(s.primary);
    for (CaptureTagChip* chip : chips())
        chip->setRemovable(!m_saving);
    refreshAttachmentControls();
    m_legend->setVisible(!m_tagSet.tags().isEmpty() && !m_tagSet.suggested().isEmpty());
}

// Replaces all chips instead of changing single ones, so the row matches the order and the
// suggested state in m_tagSet. The old chips go through deleteLater(), because this can run from a
// chip's own remove callback by way of removeTag(), and deleting that chip at once would destroy
// it in the middle of its own call. takeAt() hands over the layout item, which does not own its
// widget, so both have to be freed.
void CaptureScreen::rebuildChips() {
    while (QLayoutItem* item = m_chipFlow->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const QString& tag : m_tagSet.tags()) {
        // The callback holds its own copy of the tag. A reference would point into the loop's
        // list, which is no longer there, or has changed, by the time the user clicks.
        auto* chip = new CaptureTagChip(
            tag, m_tagSet.isSuggested(tag), [this, tag] { removeTag(tag); }, m_chipBox);
        chip->setRemovable(!m_saving);
        m_chipFlow->addWidget(chip);
    }
    m_chipBox->updateGeometry();
    refreshUi();
}

void CaptureScreen::updateOpenLink() {
    m_openLink->setVisible(UrlUtils::findFirstUrl(m_source->text()).has_value());
}

void CaptureScreen::fitMetadataHeight() {
    // Two to eight visible lines, growing with the text.
    const QFontMetrics metrics(m_metadata->font());
    // A block is a paragraph, and its layout knows how many lines it wraps to. A block that has
    // not been laid out yet reports none and counts as one. Three paragraphs of which one wraps to
    // two lines make 4; an empty field makes 1 and is raised to 2; twelve lines are cut to 8, and
    // the rest is reached by scrolling.
    int lines = 0;
    for (QTextBlock block = m_metadata->document()->begin(); block.isValid(); block = block.next())
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    lines = std::clamp(lines, 2, 8);
    // Adds the frame and the document margin, both counted for top and bottom. With a frame of 1,
    // a margin of 4 and lines of 16 pixels, two lines give 32 + 10 + 4 = 46.
    const int frame = 2 * m_metadata->frameWidth() + int(m_metadata->document()->documentMargin() * 2);
    m_metadata->setFixedHeight(lines * metrics.lineSpacing() + frame + 4);
}

// Starts watching the top-level window for its closing. This is done on show, because the screen
// may not have been placed in its window when it was built. Showing it again in the same window
// adds nothing, and moving it to another window first takes the filter off the old one. A screen
// that is itself the window is not watched.
void CaptureScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    QWidget* top = window();
    if (top == this || top == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = top;
    top->installEventFilter(this);
}

bool CaptureScreen::eventFilter(QObject* watched, QEvent* event) {
    // Closing the window ends the run: what waits for its pause is written
    // now, as when the user switches to another application.
    if (watched == m_watchedWindow && event->type() == QEvent::Close)
        persistDraftNow();
    // The close event is observed and not held back, so the window goes on closing whatever
    // becomes of the draft.
    return QWidget::eventFilter(watched, event);
}

// A change of language needs no separate refreshUi(), because retranslate() ends with one.
// refreshUi() must not set the palette of the screen itself, or it would bring itself back here.
void CaptureScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        refreshUi();
}

// ---- Loading an existing entry.

QCoro::Task<> CaptureScreen::loadEntry() {
    // The screen can be closed while the coroutine waits, so `self` has to be tested after a
    // co_await before a member is touched. The reads in the try block use nothing but locals,
    // among them the shared pointer that keeps the store alive, so one test after the block is
    // enough for them.
    QPointer<CaptureScreen> self(this);
    std::shared_ptr<EntriesRepository> store = m_container.read(entriesRepositoryProvider);
    const std::int64_t requested = *m_work->entryId;
    std::optional<EntryWithTags> entry;
    std::optional<EntryWithTags> root;
    // Two ids are in play. `requested` is the entry the screen was opened with, and `resolved` is
    // the one that may be edited, which differs when a copy was made for a proven original. The
    // root is looked up from `requested` and is needed for the proof panel.
    std::int64_t resolved = requested;
    std::exception_ptr failure;
    try {
        auto resolving = store->resolveEditEntryId(requested);
        resolved = co_await std::move(resolving);
        auto reading = store->getEntryWithTags(resolved);
        entry = co_await std::move(reading);
        auto rooting = store->resolveRootId(requested);
        const std::int64_t rootId = co_await std::move(rooting);
        auto readingRoot = store->getEntryWithTags(rootId);
        root = co_await std::move(readingRoot);
    } catch (...) {
        // The exception is kept and dealt with further down, because this handler can run after
        // the screen has gone and the error text goes into a member.
        failure = std::current_exception();
        VelkarisLog::w(QStringLiteral("Capture"), QStringLiteral("loading the entry failed"), failure);
    }
    if (!self)
        co_return;
    if (failure) {
        // Unlike a missing entry, one that could not be read may well exist:
        // the screen shows the error and binds nothing to it, so no save,
        // draft write, share or trash action can replace what is stored.
        m_loadError = errorText(failure);
        m_loading = false;
        refreshUi();
        co_return;
    }
    m_work->resolvedEntryId = resolved;
    m_rootEntry = root;
    // An entry that does not exist is not treated as an error: the form opens with what the
    // arguments gave it, and the autosave listeners are not attached.
    if (!entry) {
        m_loading = false;
        refreshUi();
        co_return;
    }
    // This has to stay ahead of the lines that fill the fields. Until the user has unlocked the
    // entry, its text is held in a local variable and the loading page covers the form; if
    // unlocking does not succeed, the screen is left without having shown anything of it.
    if (PrivateTag::isPrivate(entry->tags)) {
        const bool unlocked = co_await ensurePrivateUnlocked(this, m_container);
        if (!self)
            co_return;
        if (!unlocked) {
            leaveCapture();
            co_return;
        }
    }
    // For example, opening entry 12 and being given 15 shows this message, while 12 resolving to
    // 12 shows nothing.
    if (resolved != requested)
        AppSnackBar::show(this, tr("An editable copy was created. The proven original stays unchanged."));

    const Entry& e = entry->entry;
    m_contentEditor->setText(e.content);
    // Read back from the editor instead of copied from e.content, so the baseline is the text as
    // the editor returns it, even if setText() changed its form.
    m_baselineEditorBody = m_contentEditor->text();
    // The time of trashing is stored inside the metadata. It is taken out first and then removed
    // from the text the user sees. The baseline below keeps the cleaned text as well, so the
    // removal does not look like an edit.
    m_trashedAt = TrashTag::trashedAt(e.metadata);
    const QString visibleMetadata = TrashTag::clearTrashedAt(e.metadata);
    m_metadata->setPlainText(visibleMetadata);
    m_title->setText(e.title.value_or(QString()));
    m_source->setText(e.source);
    m_tagSet.reset(entry->tags);
    // Records the entry as it was when the form was filled. The metadata is the visible text and
    // the missing title is an empty one, to match what the fields hold.
    m_baseline =
        CaptureEditBaseline{e.content, visibleMetadata, e.title.value_or(QString()), e.source, entry->tags};
    rebuildChips();

    // `entry` lives in the coroutine's frame, so it and the reference `e` stay valid across the
    // wait. The members do not, which is why `self` is tested again.
    co_await loadAttachments();
    if (!self)
        co_return;
    // A stored draft is taken up again as a draft: its id becomes the draft's id, and
    // m_editingSavedEntry stays false. For other entries it is true, and the draft line is not
    // switched on.
    if (DraftTag::isDraft(entry->tags)) {
        m_draftMode = true;
        m_work->draftEntryId = resolved;
        m_editingSavedEntry = false;
    } else {
        m_editingSavedEntry = true;
    }
    showProofPanel();
    // Comes after the fields have been filled, so that loading by itself schedules no draft.
    // Clearing m_loading and refreshing then brings up the form.
    attachDraftAutosaveListeners();
    m_loading = false;
    refreshUi();
}

QCoro::Task<> CaptureScreen::loadAttachments() {
    // A note that has not been stored yet has no id, and so no stored attachments to list.
    const std::optional<std::int64_t> id = m_work->workingEntryId();
    if (!id)
        co_return;
    QPointer<CaptureScreen> self(this);
    std::shared_ptr<AttachmentService> attachments = m_container.read(attachmentServiceProvider);
    try {
        auto listing = attachments->list(*id);
        std::vector<Attachment> rows = co_await std::move(listing);
        if (self) {
            m_existingAttachments = std::move(rows);
            rebuildAttachments();
        }
    } catch (...) {
        // The failure ends here, so loadEntry() goes on and the entry opens without its attachment
        // list instead of not at all.
        VelkarisLog::w(QStringLiteral("Capture"), QStringLiteral("loading attachments failed"),
                       std::current_exception());
    }
}

void CaptureScreen::showProofPanel() {
    // Only for the root itself: a revision's proof is the root's, shown there.
    if (!m_rootEntry || !m_work->resolvedEntryId || m_rootEntry->entry.id != *m_work->resolvedEntryId)
        return;
    // One panel for the life of the screen: a second call leaves the existing one in place.
    if (m_proofPanel)
        return;
    m_proofPanel = new EntryProofPanel(m_container, *m_rootEntry, 0, false, this);
    // The slot belongs to the layout of the form, so adding the panel also makes the form's column
    // its parent in place of the screen.
    m_proofSlot->addWidget(m_proofPanel);
}

// ---- Tags.

void CaptureScreen::addTagsFromInput() {
    // The text is parsed before clear() empties the field. Input that yields no tags is cleared as
    // well, but changes neither the chips nor the draft.
    const QStringList parsed = TagUtils::parseCommaSeparated(m_tagInput->text());
    m_tagInput->clear();
    if (!parsed.isEmpty())
        mergeEstablishedTags(parsed);
}

void CaptureScreen::mergeEstablishedTags(const QStringList& tags) {
    // When the set reports no change, the chips stay as they are, the tags do not count as edited,
    // and no draft is scheduled.
    if (!m_tagSet.mergeEstablished(tags))
        return;
    // Set for tags merged here and for those removed in removeTag(). Applying suggestions leaves
    // it alone, so it tells the user's own changes from proposed ones.
    m_tagsEditedByUser = true;
    rebuildChips();
    scheduleDraftAutosave();
}

void CaptureScreen::removeTag(const QString& tag) {
    // m_saving is tested first, because remove() already changes the set: a click during a save
    // must not alter the tags that are being stored.
    if (m_saving || !m_tagSet.remove(tag))
        return;
    m_tagsEditedByUser = true;
    rebuildChips();
    scheduleDraftAutosave();
}

void CaptureScreen::mergeSuggestedTags(const QStringList& tags) {
    // Splits the work in two: applySuggestedTags() updates the tags and the chips, and this
    // function adds the draft write. Calling the other one directly shows suggestions without
    // scheduling a draft.
    applySuggestedTags(tags);
    scheduleDraftAutosave();
}

void CaptureScreen::applySuggestedTags(const QStringList& tags) {
    // The alignment uses the catalog as it stands and does not load it. extractTags() therefore
    // waits for ensureExistingTagCatalog() first. The chips are rebuilt when the set reports that
    // something was applied.
    const QStringList aligned = TagSuggestionAligner::alignWithCatalog(m_tagCatalog, tags);
    if (!m_tagSet.applySuggested(aligned).isEmpty())
        rebuildChips();
}

QCoro::Task<> CaptureScreen::ensureExistingTagCatalog() {
    // Once read, the names are kept for as long as the screen lives, so tags created elsewhere in
    // the meantime are not noticed. An empty result is not remembered as such and is read again at
    // the next call.
    if (!m_tagCatalog.isEmpty())
        co_return;
    QPointer<CaptureScreen> self(this);
    std::shared_ptr<EntriesRepository> store = m_container.read(entriesRepositoryProvider);
    auto reading = store->getAllTagNames();
    // A failed read is not caught here; the exception passes to the caller, and extractTags() logs
    // it.
    QStringList names = co_await std::move(reading);
    if (self)
        m_tagCatalog = names;
}

QCoro::Task<> CaptureScreen::extractTags() {
    // The flag is set before the first wait, so a second click while the first is still being
    // answered returns at once. refreshUi() then disables the button and shows the ring.
    if (m_saving || m_extractingTags)
        co_return;
    QPointer<CaptureScreen> self(this);
    m_extractingTags = true;
    refreshUi();
    try {
        co_await ensureExistingTagCatalog();
        if (!self)
            co_return;
        // The text, source and title are read after the catalog has arrived, so edits made during
        // that wait still count, while later ones do not influence the answer.
        auto asking = UrlMetadataService::suggestTagsForEntryAsync(bodyText(), m_tagCatalog, m_source->text(),
                                                                   m_title->text());
        const QStringList answer = co_await std::move(asking);
        // An empty answer changes nothing and schedules no draft.
        if (self && !answer.isEmpty())
            mergeSuggestedTags(answer);
    } catch (...) {
        // Nothing is shown for a failed extraction; it goes to the log.
        VelkarisLog::e(QStringLiteral("Capture"), QStringLiteral("tag extraction failed"),
                       std::current_exception());
    }
    if (!self)
        co_return;
    // Reached after success and after failure alike. Without it the button would stay disabled and
    // later calls would return at the first test.
    m_extractingTags = false;
    refreshUi();
}

namespace capture_screen_detail {
// Constructing this object at program start ties the route name "capture" to the function that
// builds the screen, so nothing has to refer to the variable itself. A match without an entry id
// opens a new note. The widget is made without a parent, so whoever asked for it has to take it
// over.
const ScreenRegistry::Registration kCaptureRoute{
    "capture", [](const RouteMatch& match, ProviderContainer& container) -> QWidget* {
        return new CaptureScreen(container, match.captureEntryId, match.captureArgs);
    }};
} // namespace capture_screen_detail

} // namespace velkaris
