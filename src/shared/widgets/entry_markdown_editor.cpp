/*
 * Joins a rich text area and a scrolling toolbar to a document that belongs to a controller, which
 * can be swapped or be null. Typing, pasting, ticking a checkbox and toolbar commands run between
 * the controller's beginEdit and endEdit, so the controller can treat each as one change. Caret
 * and selection changes are passed to it too. In return, the listener added in setController leads
 * to refresh, which works out the toolbar's state from the text cursor. Whether the editor is
 * enabled is held in one flag, which the writing area, the commands and the painting all consult.
 */
#include "shared/widgets/entry_markdown_editor.h"

#include "shared/widgets/editor_document_bridge.h"
#include "shared/widgets/editor_link_dialog.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

namespace entry_markdown_editor_detail {

using ListKind = EditorDelta::ListKind;

// The writing area: a text edit that groups each user action into one
// notification of the controller, ticks checkboxes on a click on their
// marker, draws the bar beside quotes, and does nothing while disabled.
class WritingArea : public QTextEdit {
public:
    // The owner is kept in its own pointer because the editor later moves this widget into a box,
    // after which parentWidget() no longer leads to the editor.
    explicit WritingArea(EntryMarkdownEditor* owner) : QTextEdit(owner), m_owner(owner) {}

    // Asked of the owner each time, since setController can swap it. It may be null, so callers
    // test it before use.
    EntryMarkdownEditorController* controller() const { return m_owner->controller(); }

    // The checklist line whose marker lies under a viewport point.
    QTextBlock checkboxAt(const QPoint& viewportPos) const {
        // Block layouts are placed in document coordinates, so the scroll position is added: a
        // click at y 10 with the area scrolled by 200 is looked up at y 210.
        const QPointF docPos =
            viewportPos + QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value());
        // Only the block nearest to the point is examined. The step expression makes b invalid, so
        // the body runs at most once.
        for (QTextBlock b = cursorForPosition(viewportPos).block(); b.isValid(); b = QTextBlock()) {
            // Plain bullets and numbers have a list but no marker, so both conditions are needed
            // to single out checklist lines.
            if (!b.textList() || b.blockFormat().marker() == QTextBlockFormat::MarkerType::NoMarker)
                return {};
            // A block that has not been laid out has no lines, and lineAt(0) would have no
            // geometry to give.
            const QTextLayout* layout = b.layout();
            if (!layout || layout->lineCount() == 0)
                return {};
            const QTextLine first = layout->lineAt(0);
            const QPointF origin = layout->position();
            const qreal textX = origin.x() + first.x();
            const qreal top = origin.y() + first.y();
            const qreal h = first.height();
            // The hit zone is the strip left of the text, as high as the first line, so further
            // lines of a wrapped item do not count. With a line height of 20 and text starting at
            // x 60, x from 10 up to but not including 60 hits; 60 itself already belongs to the
            // text.
            if (docPos.y() >= top && docPos.y() <= top + h && docPos.x() < textX &&
                docPos.x() >= textX - 2.5 * h)
                return b;
        }
        return {};
    }

protected:
    // Lets the base class handle the key, then compares the document with its state from before to
    // see whether Enter made a new line that needs its format corrected. The correction runs
    // before endEdit, so it belongs to the same notification as the key press.
    void keyPressEvent(QKeyEvent* e) override {
        if (!m_owner->isEditorEnabled()) {
            e->ignore();
            return;
        }
        EntryMarkdownEditorController* c = controller();
        // One local pointer serves both beginEdit and endEdit, so the pair stays balanced on the
        // same controller.
        if (c)
            c->beginEdit();
        // Shift+Enter is left out because QTextEdit answers it with a line break inside the
        // paragraph, not with a new paragraph.
        const bool enter = (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
                           !(e->modifiers() & Qt::ShiftModifier);
        // These three values must be read before the base class acts, because the key press can
        // move the cursor, add blocks and change the current format.
        const QTextBlock before = textCursor().block();
        const int blocksBefore = document()->blockCount();
        const bool fromHeading = before.blockFormat().headingLevel() > 0;
        QTextEdit::keyPressEvent(e);
        if (enter && document()->blockCount() > blocksBefore) {
            // A new line under a heading is body text, and a new checklist
            // line starts open.
            QTextCursor cur = textCursor();
            const QTextBlock now = cur.block();
            if (fromHeading && now.blockFormat().headingLevel() > 0 && now.previous() == before) {
                // Joining the edit block of the line break makes both one undo step. Otherwise the
                // first undo would only bring the heading format back to the new line.
                cur.joinPreviousEditBlock();
                EditorDocumentBridge::setHeading(cur, 0);
                // The new line may be empty and so have no characters to carry a format. Both the
                // block's own character format and the one for the next typed text are reset, or
                // typing would go on in the heading's font.
                cur.setBlockCharFormat(QTextCharFormat());
                setCurrentCharFormat(EditorDocumentBridge::headingCharFormat(0, document()->defaultFont()));
                cur.endEditBlock();
            } else if (now.blockFormat().marker() == QTextBlockFormat::MarkerType::Checked) {
                // Qt copies the block format to the new line, so after a ticked item it arrives
                // ticked. It is known to be Checked here, so one toggle opens it, in the same undo
                // step as the line break.
                cur.joinPreviousEditBlock();
                EditorDocumentBridge::toggleCheckbox(now);
                cur.endEditBlock();
            }
        }
        if (c)
            c->endEdit();
    }

    // Composed text, such as from an East Asian input method, arrives here and not through
    // keyPressEvent, so it needs its own begin and end pair.
    void inputMethodEvent(QInputMethodEvent* e) override {
        if (!m_owner->isEditorEnabled()) {
            e->ignore();
            return;
        }
        EntryMarkdownEditorController* c = controller();
        if (c)
            c->beginEdit();
        QTextEdit::inputMethodEvent(e);
        if (c)
            c->endEdit();
    }

    // Serves both paste and drop. A paste by keyboard gets here from within keyPressEvent, so this
    // pair is then nested in the one opened there; a drop or a paste from the context menu has
    // only this one.
    void insertFromMimeData(const QMimeData* source) override {
        EntryMarkdownEditorController* c = controller();
        if (c)
            c->beginEdit();
        QTextEdit::insertFromMimeData(source);
        if (c)
            c->endEdit();
    }

    void mousePressEvent(QMouseEvent* e) override {
        if (!m_owner->isEditorEnabled()) {
            e->ignore();
            return;
        }
        if (e->button() == Qt::LeftButton) {
            // The check comes before the base class sees the press. A hit on a marker returns
            // early, so ticking a box neither moves the caret nor starts a selection.
            const QTextBlock box = checkboxAt(e->position().toPoint());
            if (box.isValid()) {
                EntryMarkdownEditorController* c = controller();
                if (c)
                    c->beginEdit();
                EditorDocumentBridge::toggleCheckbox(box);
                if (c)
                    c->endEdit();
                e->accept();
                return;
            }
        }
        QTextEdit::mousePressEvent(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!m_owner->isEditorEnabled())
            return e->ignore();
        QTextEdit::mouseMoveEvent(e);
        // Worked out again on each move, so the pointer shape also changes back when the mouse
        // leaves a marker.
        const bool overBox = checkboxAt(e->position().toPoint()).isValid();
        viewport()->setCursor(overBox ? Qt::PointingHandCursor : Qt::IBeamCursor);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!m_owner->isEditorEnabled())
            return e->ignore();
        QTextEdit::mouseReleaseEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        if (!m_owner->isEditorEnabled())
            return e->ignore();
        QTextEdit::mouseDoubleClickEvent(e);
    }

    void paintEvent(QPaintEvent* e) override {
        // The base class paints first, so the bars are laid over what it has drawn.
        QTextEdit::paintEvent(e);
        // Quotes get a bar in their left margin.
        QPainter p(viewport());
        const QColor bar = KitColorScheme::of(this).outline;
        // The reverse of the shift in checkboxAt: a quote at document y 500 with the area scrolled
        // by 450 is painted at y 50 of the viewport.
        const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
        const QRectF visible = QRectF(viewport()->rect()).translated(-offset);
        QAbstractTextDocumentLayout* layout = document()->documentLayout();
        for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
            if (!b.blockFormat().boolProperty(EditorDocumentBridge::kQuoteProperty))
                continue;
            const QRectF r = layout->blockBoundingRect(b);
            // Quotes above the visible part are skipped, but the walk has to go on, since later
            // ones may be in view.
            if (r.bottom() < visible.top())
                continue;
            // Blocks run from top to bottom, so once a quote starts below the visible part no
            // later one can be in view.
            if (r.top() > visible.bottom())
                break;
            p.fillRect(QRectF(r.left() + 2, r.top(), 3, r.height()).translated(offset), bar);
        }
    }

private:
    // Not owned. The editor is an ancestor of this widget and so outlives it.
    EntryMarkdownEditor* m_owner;
};

// The switch has no default branch, so a compiler can warn when a new Button value lacks an icon.
// The empty name after it is reached only by a value outside those listed.
const char16_t* iconName(EntryMarkdownEditor::Button b) {
    using B = EntryMarkdownEditor::Button;
    switch (b) {
    case B::undo:
        return u"undo";
    case B::redo:
        return u"redo";
    case B::bold:
        return u"format_bold";
    case B::italic:
        return u"format_italic";
    case B::heading:
        return u"title";
    case B::numberedList:
        return u"format_list_numbered";
    case B::bulletList:
        return u"format_list_bulleted";
    case B::checklist:
        return u"checklist";
    case B::quote:
        return u"format_quote";
    case B::link:
        return u"link";
    }
    return u"";
}

} // namespace entry_markdown_editor_detail

// Builds the widgets first and attaches the controller last. The label, hint and enabled state are
// only stored at first; retranslate and applyEnabled then bring them to the widgets.
EntryMarkdownEditor::EntryMarkdownEditor(EntryMarkdownEditorController* controller, const QString& label,
                                         const QString& hint, bool enabled, QWidget* parent)
    : QWidget(parent), m_label(label), m_hint(hint), m_enabled(enabled) {
    setObjectName(QStringLiteral("entryMarkdownEditor"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);

    m_labelWidget = new QLabel(this);
    m_labelWidget->setObjectName(QStringLiteral("entryMarkdownEditorLabel"));
    // Aligned with the text of the writing area below it.
    m_labelWidget->setContentsMargins(12, 0, 12, 0);
    outer->addWidget(m_labelWidget);

    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("entryMarkdownEditorBox"));
    auto* boxLayout = new QVBoxLayout(box);
    // Keeps the children clear of the outline that paintEvent draws around this box, which is up
    // to 2 pixels thick.
    boxLayout->setContentsMargins(2, 2, 2, 2);
    boxLayout->setSpacing(0);

    auto* area = new entry_markdown_editor_detail::WritingArea(this);
    m_area = area;
    // Created with the editor as parent, because the constructor takes its owner from there, and
    // only then moved into the box.
    m_area->setParent(box);
    m_area->setObjectName(QStringLiteral("entryMarkdownWritingArea"));
    m_area->setFixedHeight(kWritingAreaHeight);
    m_area->setAcceptRichText(true);
    // Tab leaves the field for the next widget instead of typing a tab character.
    m_area->setTabChangesFocus(true);
    m_area->setFrameShape(QFrame::NoFrame);
    applyAreaStyle();
    // The font must be set before setController, which passes it on to the document as its default
    // font; heading formats are derived from that one.
    QFont areaFont = m_area->font();
    areaFont.setPixelSize(16); // the theme's large body text
    m_area->setFont(areaFont);
    // The filter sees key presses before the writing area does, which lets eventFilter take the
    // formatting shortcuts away from it.
    m_area->installEventFilter(this);
    boxLayout->addWidget(m_area);

    m_divider = new QFrame(box);
    m_divider->setObjectName(QStringLiteral("entryMarkdownEditorDivider"));
    m_divider->setFixedHeight(1);
    m_divider->setAutoFillBackground(true);
    boxLayout->addWidget(m_divider);

    // Creates the scroll area and both arrow buttons that the row below takes in, so it has to run
    // first.
    buildToolbar();
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(0);
    row->addWidget(m_scrollLeft);
    row->addWidget(m_toolbarScroll, 1);
    row->addWidget(m_scrollRight);
    boxLayout->addLayout(row);
    outer->addWidget(box);

    // The position signal alone is not enough: a selection can change while the caret stays where
    // it is, and selectionChanged reports that case.
    connect(m_area, &QTextEdit::cursorPositionChanged, this, [this] {
        if (m_controller) {
            const QTextCursor c = m_area->textCursor();
            m_controller->setSelection(c.anchor(), c.position());
        }
    });
    connect(m_area, &QTextEdit::selectionChanged, this, [this] {
        if (m_controller) {
            const QTextCursor c = m_area->textCursor();
            m_controller->setSelection(c.anchor(), c.position());
        }
    });
    connect(m_area, &QTextEdit::undoAvailable, this, [this](bool) { refreshIcons(); });
    connect(m_area, &QTextEdit::redoAvailable, this, [this](bool) { refreshIcons(); });

    // These calls need the finished toolbar: setController ends in refreshIcons, which goes
    // through all buttons, and retranslate sets their tooltips and the menu's texts.
    setController(controller);
    retranslate();
    applyEnabled();
}

// The listener holds a pointer to this editor, so it must not stay registered with a controller
// that lives longer. The Qt connections end by themselves, as this object is their receiver.
EntryMarkdownEditor::~EntryMarkdownEditor() {
    if (m_controller)
        m_controller->removeListener(m_listener);
}

QTextEdit* EntryMarkdownEditor::writingArea() const {
    return m_area;
}

// Setting the same controller again changes nothing. Null is let through even when none was set,
// so that the constructor also gets to the branch that installs an empty document.
void EntryMarkdownEditor::setController(EntryMarkdownEditorController* controller) {
    if (m_controller == controller && controller)
        return;
    // Everything tied to the old controller is released first. If its destroyed connection stayed,
    // its later end would replace the new controller's document with an empty one.
    if (m_controller) {
        m_controller->removeListener(m_listener);
        disconnect(m_replacedConnection);
        disconnect(m_destroyedConnection);
    }
    m_controller = controller;
    // Without a controller the writing area gets an empty document of its own, freed with the
    // area. No listener or connection is made.
    if (!controller) {
        m_area->setDocument(new QTextDocument(m_area));
        return;
    }
    // The area only shows this document; QTextEdit does not take ownership of one that it is
    // given.
    m_area->setDocument(controller->document());
    m_area->document()->setDefaultFont(m_area->font());
    QTextCursor c(controller->document());
    // characterCount includes the closing paragraph separator, so the last valid position is one
    // less. For "abc" the count is 4 and an anchor of 10 is cut to 3; for an empty document the
    // result is 0.
    c.setPosition(std::min(controller->selectionAnchor(), controller->document()->characterCount() - 1));
    m_area->setTextCursor(c);
    m_listener = controller->addListener([this] { refresh(); });
    // A controller that goes first takes its document along: the writing
    // area must let go of it while it still exists.
    m_destroyedConnection = connect(controller, &QObject::destroyed, this, [this] {
        m_area->setDocument(new QTextDocument(m_area));
        refreshIcons();
    });
    m_replacedConnection =
        connect(controller, &EntryMarkdownEditorController::documentReplaced, this, [this] {
            QTextCursor start(m_controller->document());
            start.setPosition(0);
            m_area->setTextCursor(start);
            // Clears the format for the next typed text, so bold or a link from the former content
            // does not carry over.
            m_area->setCurrentCharFormat(QTextCharFormat());
        });
    refresh();
}

void EntryMarkdownEditor::setLabel(const QString& label) {
    m_label = label;
    m_labelWidget->setText(label);
    // A hidden label takes no room in the layout, so an empty one leaves no gap above the box.
    m_labelWidget->setVisible(!label.isEmpty());
}

void EntryMarkdownEditor::setHint(const QString& hint) {
    m_hint = hint;
    m_area->setPlaceholderText(hint);
}

// An unchanged value is a no-op, which is why the constructor calls applyEnabled directly instead
// of coming through here.
void EntryMarkdownEditor::setEditorEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    applyEnabled();
}

void EntryMarkdownEditor::applyEnabled() {
    // setReadOnly changes the interaction flags by itself, so the wanted flags must be set after
    // it.
    m_area->setReadOnly(!m_enabled);
    // Links keep the editor's standard actions (copying their address).
    m_area->setTextInteractionFlags(m_enabled ? Qt::TextEditorInteraction | Qt::LinksAccessibleByMouse
                                              : Qt::NoTextInteraction);
    m_area->setFocusPolicy(m_enabled ? Qt::StrongFocus : Qt::NoFocus);
    applyAreaStyle();
    // A changed focus policy only affects future focus; a widget that already has it must be told
    // to let go.
    if (!m_enabled && m_area->hasFocus())
        m_area->clearFocus();
    for (QToolButton* b : m_buttons)
        b->setEnabled(m_enabled);
    m_labelWidget->setEnabled(m_enabled);
    // Must follow the loop above, which enables all buttons alike. This call then narrows undo and
    // redo to what the document can offer.
    refreshIcons();
    update();
}

void EntryMarkdownEditor::applyAreaStyle() {
    // Read-only text is drawn faded, as a disabled field's.
    const KitColorScheme& scheme = KitColorScheme::of(this);
    // The colour is written into the style sheet as fixed numbers, so it follows neither the
    // palette nor the flag by itself. Both applyEnabled and changeEvent therefore call this method
    // again.
    const QColor text = m_enabled ? scheme.onSurface : withOpacity(scheme.onSurface, 0.45);
    m_area->setStyleSheet(
        QStringLiteral("QTextEdit#entryMarkdownWritingArea { border: none; background: transparent; "
                       "padding: 6px 8px; color: rgba(%1, %2, %3, %4); }")
            .arg(text.red())
            .arg(text.green())
            .arg(text.blue())
            .arg(text.alphaF()));
}

void EntryMarkdownEditor::buildToolbar() {
    using B = Button;
    m_toolbarScroll = new QScrollArea(this);
    m_toolbarScroll->setObjectName(QStringLiteral("entryMarkdownToolbar"));
    m_toolbarScroll->setFrameShape(QFrame::NoFrame);
    m_toolbarScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_toolbarScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The strip fills the visible width when there is room, but keeps its minimum size when there
    // is not, and only then is there something to scroll.
    m_toolbarScroll->setWidgetResizable(true);
    m_toolbarScroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));

    auto* strip = new QWidget();
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);

    auto makeButton = [&](B which) {
        auto* b = new QToolButton(strip);
        b->setObjectName(QStringLiteral("editorButton%1").arg(int(which)));
        b->setAutoRaise(true);
        b->setIconSize(QSize(kIconSize, kIconSize));
        b->setFixedSize(36, 36);
        // A click must not take the focus from the writing area, or the focused outline would
        // flicker with each command.
        b->setFocusPolicy(Qt::NoFocus);
        // The enum value is the index, so each Button needs exactly one makeButton call:
        // refreshIcons and applyEnabled use every slot without a null check.
        m_buttons[size_t(which)] = b;
        row->addWidget(b);
        return b;
    };
    size_t dividerIndex = 0;
    auto addDivider = [&] {
        auto* line = new QFrame(strip);
        line->setFixedSize(1, 20);
        line->setAutoFillBackground(true);
        // The array needs room for each addDivider call in this method, five at present.
        m_groupDividers[dividerIndex++] = line;
        row->addSpacing(4);
        row->addWidget(line, 0, Qt::AlignVCenter);
        row->addSpacing(4);
    };

    // Undo and redo go through runCommand as well, since they change the document and the
    // controller has to be told.
    connect(makeButton(B::undo), &QToolButton::clicked, this,
            [this] { runCommand([this] { m_area->undo(); }); });
    connect(makeButton(B::redo), &QToolButton::clicked, this,
            [this] { runCommand([this] { m_area->redo(); }); });
    addDivider();
    connect(makeButton(B::bold), &QToolButton::clicked, this, [this] {
        runCommand([this] {
            // Headings count as not bold at DemiBold, which is 600 against 700 for Bold. The first
            // click in a heading thus gives 700, and the second returns to 600 and not to the 400
            // of body text.
            const bool on = m_area->currentCharFormat().fontWeight() >= QFont::Bold;
            const bool heading = m_area->textCursor().blockFormat().headingLevel() > 0;
            QTextCharFormat f;
            f.setFontWeight(on ? (heading ? QFont::DemiBold : QFont::Normal) : QFont::Bold);
            // Merging touches only the weight, so italics, links and sizes in the selection
            // survive.
            m_area->mergeCurrentCharFormat(f);
        });
    });
    connect(makeButton(B::italic), &QToolButton::clicked, this, [this] {
        runCommand([this] {
            QTextCharFormat f;
            f.setFontItalic(!m_area->currentCharFormat().fontItalic());
            m_area->mergeCurrentCharFormat(f);
        });
    });
    addDivider();
    QToolButton* heading = makeButton(B::heading);
    heading->setFixedSize(44, 36);
    heading->setPopupMode(QToolButton::InstantPopup);
    heading->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    m_headingMenu = new QMenu(heading);
    // This is the order in the menu, with 0 for normal text. The level is stored as the action's
    // data, by which aboutToShow finds the current entry and retranslate picks the text; the
    // entries have no text until then.
    for (int level : {1, 2, 3, 0}) {
        QAction* a = m_headingMenu->addAction(QString());
        a->setData(level);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, [this, level] { applyHeading(level); });
    }
    heading->setMenu(m_headingMenu);
    // Ticks are set anew at each opening, because choosing a checkable entry flips its tick
    // whatever the paragraph's level. A level that the menu lacks leaves all entries unticked.
    connect(m_headingMenu, &QMenu::aboutToShow, this, [this] {
        const int current = m_area->textCursor().blockFormat().headingLevel();
        for (QAction* a : m_headingMenu->actions())
            a->setChecked(a->data().toInt() == current);
    });
    addDivider();
    // Returns a handler that holds copies of this and kind, so it stays valid after buildToolbar
    // and its locals are gone.
    auto listCommand = [this](EditorDelta::ListKind kind) {
        return [this, kind] {
            runCommand([this, kind] { EditorDocumentBridge::toggleList(m_area->textCursor(), kind); });
        };
    };
    connect(makeButton(B::numberedList), &QToolButton::clicked, this,
            listCommand(EditorDelta::ListKind::ordered));
    connect(makeButton(B::bulletList), &QToolButton::clicked, this,
            listCommand(EditorDelta::ListKind::bullet));
    connect(makeButton(B::checklist), &QToolButton::clicked, this,
            listCommand(EditorDelta::ListKind::unchecked));
    addDivider();
    connect(makeButton(B::quote), &QToolButton::clicked, this,
            [this] { runCommand([this] { EditorDocumentBridge::toggleQuote(m_area->textCursor()); }); });
    addDivider();
    // Not wrapped in runCommand here, since the dialog stays open for a while; the edit begins
    // only when it is accepted.
    connect(makeButton(B::link), &QToolButton::clicked, this, &EntryMarkdownEditor::editLink);
    row->addStretch(1);
    m_toolbarScroll->setWidget(strip);
    m_toolbarScroll->setFixedHeight(40);

    auto makeArrow = [this](const char16_t* icon, int direction) {
        auto* b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setFixedSize(20, 36);
        b->setIconSize(QSize(18, 18));
        b->setFocusPolicy(Qt::NoFocus);
        // Only the icon's name is stored here. The picture depends on the theme's colours, so
        // refreshIcons draws it and can do so again after a theme change.
        b->setProperty("iconName", QString::fromUtf16(icon));
        connect(b, &QToolButton::clicked, this, [this, direction] {
            QScrollBar* bar = m_toolbarScroll->horizontalScrollBar();
            // The scroll bar limits the value to its range: from 50, a step of 120 to the left
            // ends at 0.
            bar->setValue(bar->value() + direction * 120);
        });
        return b;
    };
    m_scrollLeft = makeArrow(u"chevron_left", -1);
    m_scrollLeft->setObjectName(QStringLiteral("toolbarScrollLeft"));
    m_scrollRight = makeArrow(u"chevron_right", 1);
    m_scrollRight->setObjectName(QStringLiteral("toolbarScrollRight"));
    QScrollBar* bar = m_toolbarScroll->horizontalScrollBar();
    // Scrolling changes the value, while a wider or narrower toolbar changes the range; either can
    // decide whether an arrow is needed.
    connect(bar, &QScrollBar::valueChanged, this, [this] { updateScrollIndicators(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { updateScrollIndicators(); });
}

void EntryMarkdownEditor::updateScrollIndicators() {
    const QScrollBar* bar = m_toolbarScroll->horizontalScrollBar();
    // Hidden arrows keep their room so the row does not jump.
    auto show = [](QToolButton* b, bool on) {
        b->setEnabled(on);
        QSizePolicy sp = b->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        b->setSizePolicy(sp);
        b->setVisible(on);
    };
    // When all buttons fit, minimum and maximum are equal and both arrows vanish. At the left end
    // only the right arrow shows.
    show(m_scrollLeft, bar->value() > bar->minimum());
    show(m_scrollRight, bar->value() < bar->maximum());
}

// The common path of the toolbar's editing commands. It drops the command when the editor is
// disabled or has no controller, and otherwise gives the focus back so that typing can go on.
void EntryMarkdownEditor::runCommand(const std::function<void()>& command) {
    if (!m_enabled || !m_controller)
        return;
    m_controller->beginEdit();
    command();
    m_controller->endEdit();
    // Checked again because what endEdit sets off may have disabled the editor in the meantime.
    if (m_enabled)
        m_area->setFocus(Qt::OtherFocusReason);
}

void EntryMarkdownEditor::applyHeading(int level) {
    runCommand([this, level] {
        EditorDocumentBridge::setHeading(m_area->textCursor(), level);
        // setHeading works on the paragraph; this sets the format for what is typed next, which
        // matters on an empty line.
        m_area->setCurrentCharFormat(
            EditorDocumentBridge::headingCharFormat(level, m_area->document()->defaultFont()));
    });
}

// Works in two stages: it settles the range and opens the dialog, then makes the change in the
// accepted handler. The handler keeps its own copy of the cursor, which Qt adjusts when the
// document is edited.
void EntryMarkdownEditor::editLink() {
    if (!m_enabled || !m_controller)
        return;
    QTextCursor cursor = m_area->textCursor();
    QString target = cursor.charFormat().isAnchor() ? cursor.charFormat().anchorHref() : QString();
    if (!cursor.hasSelection() && !target.isEmpty()) {
        // The whole link around the cursor.
        const QTextBlock block = cursor.block();
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            // contains covers a fragment's start but not its end, so a caret right behind the link
            // needs the second test. For a fragment at 10 with length 4, contains accepts 10 to 13
            // and the second test adds 14.
            if (f.contains(cursor.position()) || f.position() + f.length() == cursor.position()) {
                // A caret between two fragments matches both, so the address decides which of them
                // is the link.
                if (f.charFormat().anchorHref() == target) {
                    cursor.setPosition(f.position());
                    cursor.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
                    break;
                }
            }
        }
    }
    const QString text = cursor.selectedText();
    auto* dialog = new EditorLinkDialog(text, target, !target.isEmpty(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog, cursor, text]() mutable {
        // The dialog does not block, so the controller or its document may have been exchanged
        // while it was open. The stored cursor would then edit a document that is no longer shown.
        if (!m_controller || m_area->document() != cursor.document())
            return;
        runCommand([&] {
            if (dialog->removeRequested()) {
                EditorDocumentBridge::setLink(cursor, QString());
                // Leaves only the inner function, so runCommand still calls endEdit.
                return;
            }
            const QString newText = dialog->linkText().isEmpty() ? dialog->linkTarget() : dialog->linkText();
            // Text is replaced only if it differs or nothing was selected. Otherwise just the link
            // is set, so mixed formatting inside the selection, such as one bold word, is kept.
            if (!cursor.hasSelection() || newText != text) {
                // Inserting the text and linking it become one undo step.
                cursor.beginEditBlock();
                const QTextCharFormat base = cursor.charFormat();
                cursor.insertText(newText, base);
                // After the insertion the caret stands behind the new text, so it is selected
                // backwards for setLink: 5 characters put in at 20 leave the caret at 25, and the
                // selection becomes 25 back to 20.
                cursor.setPosition(cursor.position() - int(newText.size()), QTextCursor::KeepAnchor);
                EditorDocumentBridge::setLink(cursor, dialog->linkTarget());
                cursor.endEditBlock();
            } else {
                EditorDocumentBridge::setLink(cursor, dialog->linkTarget());
            }
            // The caret goes after the link, and what is typed next is plain
            // text rather than more of the link.
            QTextCursor after = cursor;
            // A selection may run backwards, with the caret before the anchor; the larger of the
            // two is its end either way.
            after.setPosition(std::max(cursor.position(), cursor.anchor()));
            m_area->setTextCursor(after);
            if (!dialog->removeRequested()) {
                QTextCharFormat plain = m_area->currentCharFormat();
                // The link's look is stored in properties of its own, so colour and underline must
                // go along with the address. With no selection left, this affects only text typed
                // from here on.
                plain.clearProperty(QTextFormat::IsAnchor);
                plain.clearProperty(QTextFormat::AnchorHref);
                plain.clearProperty(QTextFormat::ForegroundBrush);
                plain.clearProperty(QTextFormat::FontUnderline);
                plain.clearProperty(QTextFormat::TextUnderlineStyle);
                m_area->setCurrentCharFormat(plain);
            }
        });
    });
    dialog->open();
}

void EntryMarkdownEditor::refresh() {
    refreshIcons();
    update();
}

void EntryMarkdownEditor::refreshIcons() {
    using B = Button;
    // Starts with all false, so without a controller no button shows as active.
    std::array<bool, kButtonCount> active{};
    if (m_controller) {
        const QTextCursor c = m_area->textCursor();
        const QTextCharFormat f = m_area->currentCharFormat();
        const EditorDelta::Attributes line = EditorDocumentBridge::lineAttributes(c.block());
        active[size_t(B::bold)] = f.fontWeight() >= QFont::Bold;
        active[size_t(B::italic)] = f.fontItalic();
        active[size_t(B::heading)] = line.header > 0;
        active[size_t(B::numberedList)] = line.list == EditorDelta::ListKind::ordered;
        active[size_t(B::bulletList)] = line.list == EditorDelta::ListKind::bullet;
        // Ticked and open items are separate list kinds, but one button stands for both.
        active[size_t(B::checklist)] =
            line.list == EditorDelta::ListKind::checked || line.list == EditorDelta::ListKind::unchecked;
        active[size_t(B::quote)] = line.blockquote;
        active[size_t(B::link)] = f.isAnchor() && !f.anchorHref().isEmpty();
    }
    const bool undo = m_controller && m_area->document()->isUndoAvailable();
    const bool redo = m_controller && m_area->document()->isRedoAvailable();
    m_buttons[size_t(B::undo)]->setEnabled(m_enabled && undo);
    m_buttons[size_t(B::redo)]->setEnabled(m_enabled && redo);

    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QColor idle = scheme.onSurfaceVariant();
    const QColor on = scheme.primary;
    // Compares addresses, not colours. changeEvent sets the stored pointer to null so that the
    // next call counts as a theme change.
    const bool themeChanged = m_iconScheme != &scheme;
    for (int i = 0; i < kButtonCount; ++i) {
        // Icons are redrawn only when their state or the theme changes, since this runs after
        // every notification and change of undo state. The null check catches buttons that have no
        // picture yet.
        if (!themeChanged && active[size_t(i)] == m_active[size_t(i)] &&
            !m_buttons[size_t(i)]->icon().isNull())
            continue;
        m_active[size_t(i)] = active[size_t(i)];
        m_buttons[size_t(i)]->setIcon(FontIcon::icon(entry_markdown_editor_detail::iconName(Button(i)),
                                                     active[size_t(i)] ? on : idle, withOpacity(idle, 0.38)));
    }
    // Arrows and dividers have no active state, so only a new theme requires them to be coloured
    // again.
    if (themeChanged) {
        for (QToolButton* arrow : {m_scrollLeft, m_scrollRight})
            arrow->setIcon(FontIcon::icon(arrow->property("iconName").toString(), idle));
        QPalette dp = m_divider->palette();
        dp.setColor(QPalette::Window, scheme.outlineVariant());
        m_divider->setPalette(dp);
        for (QFrame* d : m_groupDividers)
            d->setPalette(dp);
    }
    m_iconScheme = &scheme;
}

void EntryMarkdownEditor::retranslate() {
    using B = Button;
    const std::pair<B, QString> tips[] = {
        {B::undo, tr("Undo")},
        {B::redo, tr("Redo")},
        {B::bold, tr("Bold")},
        {B::italic, tr("Italic")},
        {B::heading, tr("Heading style")},
        {B::numberedList, tr("Numbered list")},
        {B::bulletList, tr("Bullet list")},
        {B::checklist, tr("Checklist")},
        {B::quote, tr("Quote")},
        {B::link, tr("Link")},
    };
    for (const auto& [b, tip] : tips) {
        m_buttons[size_t(b)]->setToolTip(tip);
        m_buttons[size_t(b)]->setAccessibleName(tip);
    }
    for (QAction* a : m_headingMenu->actions()) {
        switch (a->data().toInt()) {
        case 1:
            a->setText(tr("Heading 1"));
            break;
        case 2:
            a->setText(tr("Heading 2"));
            break;
        case 3:
            a->setText(tr("Heading 3"));
            break;
        default:
            a->setText(tr("Normal text"));
            break;
        }
    }
    // The label and hint come from the caller and are not translated here. During construction,
    // these calls are what first puts them on the widgets.
    setLabel(m_label);
    setHint(m_hint);
}

bool EntryMarkdownEditor::eventFilter(QObject* watched, QEvent* event) {
    // The platform's standard keys for the toolbar's own commands: they go
    // through the buttons, so the stored markdown follows exactly as after a
    // click, and do nothing while the editor is disabled.
    if (watched == m_area && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const std::pair<QKeySequence::StandardKey, Button> bindings[] = {
            {QKeySequence::Bold, Button::bold},
            {QKeySequence::Italic, Button::italic},
            {QKeySequence::Undo, Button::undo},
            {QKeySequence::Redo, Button::redo},
        };
        for (const auto& [standard, target] : bindings) {
            if (!key->matches(standard))
                continue;
            QToolButton* control = button(target);
            // Going through click() gives the shortcut the same limits as the mouse: undo with
            // nothing to undo does nothing.
            if (m_enabled && control->isEnabled())
                control->click();
            // The key is swallowed even if the button was disabled, so the text edit does not run
            // its built-in command for it.
            key->accept();
            return true;
        }
    }
    // Focus events are only observed; they go on to the writing area, which needs them for its
    // caret.
    if (watched == m_area && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // paintEvent and changeEvent read this flag, so it must be set before the repaint is
        // requested below.
        m_focused = event->type() == QEvent::FocusIn;
        const KitColorScheme& scheme = KitColorScheme::of(this);
        QPalette lp = m_labelWidget->palette();
        lp.setColor(QPalette::WindowText, m_focused ? scheme.primary : scheme.onSurfaceVariant());
        m_labelWidget->setPalette(lp);
        m_labelWidget->setStyleSheet(
            QStringLiteral("color: %1;")
                .arg((m_focused ? scheme.primary : scheme.onSurfaceVariant()).name()));
        update();
    }
    return QWidget::eventFilter(watched, event);
}

void EntryMarkdownEditor::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        // Forces refreshIcons to redraw everything, even if the scheme object is still the same
        // one.
        m_iconScheme = nullptr;
        refreshIcons();
        applyAreaStyle();
        m_labelWidget->setStyleSheet(QStringLiteral("color: %1;")
                                         .arg((m_focused ? KitColorScheme::of(this).primary
                                                         : KitColorScheme::of(this).onSurfaceVariant())
                                                  .name()));
    }
    QWidget::changeEvent(event);
}

void EntryMarkdownEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateScrollIndicators();
}

void EntryMarkdownEditor::paintEvent(QPaintEvent*) {
    // The outline of the field: the primary colour, thicker, while the
    // writing area has focus.
    const QWidget* box = m_area->parentWidget();
    const KitColorScheme& scheme = KitColorScheme::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal width = m_focused ? 2.0 : 1.0;
    // A pen is centred on its path, so the rectangle is moved in by half the width. At width 2
    // that is 1 pixel on each side, which keeps the whole line inside the box.
    const QRectF r = QRectF(box->geometry()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QColor border = m_focused ? scheme.primary : scheme.outline;
    // Comes last so that the disabled look wins over the focused one.
    if (!m_enabled)
        border = withOpacity(scheme.outline, 0.5);
    p.setPen(QPen(border, width));
    // The writing area has a transparent background, so this fill is what shows behind the text.
    p.setBrush(palette().color(QPalette::Base));
    p.drawRoundedRect(r, 8, 8);
}

} // namespace velkaris
