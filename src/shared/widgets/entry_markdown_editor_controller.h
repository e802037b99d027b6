#pragma once

// The rich editor's model: the document being written (built from markdown),
// the selection the view reports, and the listeners that hear of every change
// of text, formatting or selection. Reading `text` converts the whole present
// document to markdown.

#include "shared/widgets/change_listener_list.h"

#include <QObject>
#include <QString>

class QTextDocument;

namespace velkaris {

class EntryMarkdownEditorController : public QObject {
    Q_OBJECT
public:
    using Listener = ChangeListenerList::Listener;
    using ListenerId = ChangeListenerList::Id;

    explicit EntryMarkdownEditorController(const QString& initialMarkdown = QString(),
                                           QObject* parent = nullptr);
    ~EntryMarkdownEditorController() override;

    // The markdown of the present document.
    QString text() const;
    // Replaces the document unless `markdown` is what `text` gives now: the
    // undo history starts afresh, the selection goes to the start, and the
    // listeners hear of it once.
    void setText(const QString& markdown);

    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

    // The document the view edits; it belongs to the controller.
    QTextDocument* document() const { return m_document; }

    int selectionAnchor() const { return m_anchor; }
    int selectionPosition() const { return m_position; }
    // The view reports where its cursor is; a change notifies the listeners.
    void setSelection(int anchor, int position);

    // One user action (a key press, a toolbar command) can change the text
    // and the selection; between these calls all of it notifies once.
    void beginEdit();
    void endEdit();

    // Stops hearing the document and drops the listeners; later changes
    // notify nobody.
    void dispose();

Q_SIGNALS:
    // The document was replaced through `setText`: views move their cursor
    // to the selection the controller now holds.
    void documentReplaced();

private:
    void changed();

    QTextDocument* m_document;
    ChangeListenerList m_listeners;
    int m_anchor = 0;
    int m_position = 0;
    int m_editDepth = 0;
    bool m_pending = false;
    bool m_replacing = false;
    bool m_disposed = false;
};

} // namespace velkaris
