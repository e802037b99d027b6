/*
 * Builds one of two child editors from the controller's mode, and later calls branch on which
 * pointer is set. In plain mode the field edits the controller's own document, so no text is
 * copied between them; cursor moves go back through setPlainSelection(), and content changes and
 * resizes refit the field's height. In rich mode the label, hint and enabled state are handed to
 * the rich editor and the plain members stay null.
 */
#include "shared/widgets/entry_content_editor.h"

#include "shared/widgets/entry_content_editor_controller.h"
#include "shared/widgets/entry_markdown_editor.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace velkaris {

EntryContentEditor::EntryContentEditor(EntryContentEditorController* controller, const QString& label,
                                       const QString& hint, bool enabled, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
    setObjectName(QStringLiteral("entryContentEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (controller->isRich()) {
        m_rich = new EntryMarkdownEditor(controller->markdownController(), label, hint, enabled, this);
        layout->addWidget(m_rich);
        return;
    }
    m_label = new QLabel(label, this);
    m_label->setContentsMargins(10, 0, 10, 0);
    m_label->setVisible(!label.isEmpty());
    layout->addWidget(m_label);
    m_plain = new QPlainTextEdit(this);
    m_plain->setObjectName(QStringLiteral("entryContentPlainField"));
    // QPlainTextEdit needs a document laid out by QPlainTextDocumentLayout, which the controller
    // has installed. The field doesn't take ownership, so the controller has to outlive its use
    // here.
    m_plain->setDocument(controller->plainDocument());
    m_plain->setPlaceholderText(hint);
    // Tab moves on to the next widget, so it can't type a tab character into the text.
    m_plain->setTabChangesFocus(true);
    // Grows with its text instead of scrolling.
    m_plain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_plain->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    layout->addWidget(m_plain);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("entryContentMarkdownNote"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setContentsMargins(10, 0, 10, 0);
    QFont small = m_note->font();
    small.setPixelSize(kitTextPixelSize(KitTextRole::bodySmall));
    m_note->setFont(small);
    layout->addWidget(m_note);

    connect(m_plain, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        const QTextCursor c = m_plain->textCursor();
        m_controller->setPlainSelection(c.anchor(), c.position());
    });
    connect(controller->plainDocument(), &QTextDocument::contentsChanged, this,
            &EntryContentEditor::fitPlainHeight);
    setEditorEnabled(enabled);
    retranslate();
    fitPlainHeight();
}

void EntryContentEditor::setEditorEnabled(bool enabled) {
    if (m_rich) {
        m_rich->setEditorEnabled(enabled);
        return;
    }
    m_plain->setEnabled(enabled);
    m_label->setEnabled(enabled);
}

void EntryContentEditor::fitPlainHeight() {
    // Resize events arrive in rich mode too, where there is no plain field.
    if (!m_plain)
        return;
    // Visual lines, wrapped ones included; never fewer than eight.
    int lines = 0;
    // A block is one paragraph and its layout counts the wrapped lines, which is zero before it
    // has been laid out, hence the floor of one. Paragraphs with counts of 1, 4 and 0 add up to 6,
    // which the next step raises to 8.
    for (QTextBlock b = m_plain->document()->begin(); b.isValid(); b = b.next())
        lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    lines = std::max(kPlainMinimumLines, lines);
    const QFontMetrics fm(m_plain->font());
    const QMargins m = m_plain->contentsMargins();
    const int frame =
        2 * int(m_plain->document()->documentMargin()) + m.top() + m.bottom() + 2 * m_plain->frameWidth();
    // With a line spacing of 20 and a frame of 10, eight lines give 8 * 20 + 10 + 12 = 182 pixels.
    m_plain->setFixedHeight(lines * fm.lineSpacing() + frame + 12);
}

void EntryContentEditor::retranslate() {
    if (m_note)
        m_note->setText(tr("Markdown supported: **bold**, lists, links, headings."));
}

void EntryContentEditor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitPlainHeight(); // wrapped lines change with the width
}

void EntryContentEditor::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

} // namespace velkaris
