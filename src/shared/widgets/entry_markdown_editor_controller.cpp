/*
 * Keeps a QTextDocument filled from markdown and sends text, formatting and selection changes
 * through one gate, changed(). That gate drops the notice after dispose, holds it as pending while
 * an edit is open, and otherwise tells the listeners at once. Replacing the text silences the
 * document's own signals during the refill and then notifies once.
 */
#include "shared/widgets/entry_markdown_editor_controller.h"

#include "shared/widgets/editor_document_bridge.h"
#include "shared/widgets/entry_markdown_converter.h"

#include <QTextDocument>

namespace velkaris {

EntryMarkdownEditorController::EntryMarkdownEditorController(const QString& initialMarkdown, QObject* parent)
    : QObject(parent), m_document(new QTextDocument(this)) {
    m_document->setDocumentMargin(4);
    EditorDocumentBridge::fill(*m_document, EntryMarkdownConverter::documentFromMarkdown(initialMarkdown));
    // Connected after the first fill, so loading the initial markdown does not count as a change.
    connect(m_document, &QTextDocument::contentsChanged, this, [this] {
        if (!m_replacing)
            changed();
    });
}

EntryMarkdownEditorController::~EntryMarkdownEditorController() {
    dispose();
}

QString EntryMarkdownEditorController::text() const {
    return EntryMarkdownConverter::markdownFromDocument(EditorDocumentBridge::read(*m_document));
}

void EntryMarkdownEditorController::setText(const QString& markdown) {
    if (text() == markdown)
        return;
    m_replacing = true;
    EditorDocumentBridge::fill(*m_document, EntryMarkdownConverter::documentFromMarkdown(markdown));
    m_replacing = false;
    // The selection must be reset before documentReplaced, because views read it from here when
    // they hear the signal.
    m_anchor = 0;
    m_position = 0;
    Q_EMIT documentReplaced();
    changed();
}

EntryMarkdownEditorController::ListenerId EntryMarkdownEditorController::addListener(Listener listener) {
    return m_listeners.add(std::move(listener));
}

void EntryMarkdownEditorController::removeListener(ListenerId id) {
    m_listeners.remove(id);
}

void EntryMarkdownEditorController::setSelection(int anchor, int position) {
    if (anchor == m_anchor && position == m_position)
        return;
    m_anchor = anchor;
    m_position = position;
    if (!m_replacing)
        changed();
}

void EntryMarkdownEditorController::beginEdit() {
    ++m_editDepth;
}

void EntryMarkdownEditorController::endEdit() {
    // Edits nest: after two beginEdit calls the first endEdit only lowers the depth to 1, and the
    // second notifies if something is pending. An unmatched endEdit does nothing.
    if (m_editDepth > 0 && --m_editDepth == 0 && m_pending) {
        m_pending = false;
        changed();
    }
}

void EntryMarkdownEditorController::dispose() {
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(m_document, nullptr, this, nullptr);
    m_listeners.clear();
}

void EntryMarkdownEditorController::changed() {
    if (m_disposed)
        return;
    if (m_editDepth > 0) {
        m_pending = true;
        return;
    }
    m_listeners.notify();
}

} // namespace velkaris
