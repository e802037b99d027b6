/*
 * Sends text, listeners and disposal either to a rich controller or to a plain QTextDocument, as
 * chosen once in the constructor. In plain mode, content changes and cursor reports both end in
 * the same listener list.
 */
#include "shared/widgets/entry_content_editor_controller.h"

#include "shared/widgets/entry_markdown_editor_controller.h"

#include <QPlainTextDocumentLayout>
#include <QTextDocument>

namespace velkaris {

EntryContentEditorController::EntryContentEditorController(const QString& initialMarkdown, bool rich,
                                                           QObject* parent)
    : QObject(parent), m_rich(rich) {
    if (rich) {
        m_markdown = new EntryMarkdownEditorController(initialMarkdown, this);
        return;
    }
    m_plain = new QTextDocument(this);
    // A QPlainTextEdit can show the document only with this layout, so it is installed before any
    // view gets hold of it.
    m_plain->setDocumentLayout(new QPlainTextDocumentLayout(m_plain));
    m_plain->setPlainText(initialMarkdown);
    connect(m_plain, &QTextDocument::contentsChanged, this, [this] { m_plainListeners.notify(); });
}

EntryContentEditorController::~EntryContentEditorController() {
    dispose();
}

QString EntryContentEditorController::text() const {
    return m_rich ? m_markdown->text() : m_plain->toPlainText();
}

void EntryContentEditorController::setText(const QString& markdown) {
    if (m_rich) {
        m_markdown->setText(markdown);
        return;
    }
    // Setting equal text would still reset the undo history and notify the listeners.
    if (m_plain->toPlainText() == markdown)
        return;
    // Zeroed before the replacement, because setPlainText() notifies the listeners while it runs.
    m_plainAnchor = 0;
    m_plainPosition = 0;
    m_plain->setPlainText(markdown);
}

EntryContentEditorController::ListenerId EntryContentEditorController::addListener(Listener listener) {
    // The id belongs to the list of the current mode; as the mode never changes, removeListener()
    // looks in the same one.
    return m_rich ? m_markdown->addListener(std::move(listener)) : m_plainListeners.add(std::move(listener));
}

void EntryContentEditorController::removeListener(ListenerId id) {
    if (m_rich)
        m_markdown->removeListener(id);
    else
        m_plainListeners.remove(id);
}

void EntryContentEditorController::setPlainSelection(int anchor, int position) {
    if (m_rich || m_disposed || (anchor == m_plainAnchor && position == m_plainPosition))
        return;
    m_plainAnchor = anchor;
    m_plainPosition = position;
    m_plainListeners.notify();
}

void EntryContentEditorController::dispose() {
    if (m_disposed)
        return;
    // The destructor calls this again after an explicit dispose, and the flag makes that second
    // call do nothing. The plain document lives on as a child object, so text() still works in
    // plain mode.
    m_disposed = true;
    if (m_markdown)
        m_markdown->dispose();
    if (m_plain)
        disconnect(m_plain, nullptr, this, nullptr);
    m_plainListeners.clear();
}

} // namespace velkaris
