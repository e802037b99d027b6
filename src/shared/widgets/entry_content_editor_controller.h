#pragma once

// One controller over an entry's body: either the rich editor or a plain
// multi-line field, fixed when it is made. In both modes the text that goes
// in and comes out is markdown.

#include "shared/widgets/change_listener_list.h"

#include <QObject>
#include <QString>

class QTextDocument;

namespace velkaris {

class EntryMarkdownEditorController;

class EntryContentEditorController : public QObject {
    Q_OBJECT
public:
    using Listener = ChangeListenerList::Listener;
    using ListenerId = ChangeListenerList::Id;

    EntryContentEditorController(const QString& initialMarkdown, bool rich, QObject* parent = nullptr);
    ~EntryContentEditorController() override;

    bool isRich() const { return m_rich; }

    // Rich: the markdown of the editor's document. Plain: the field's text.
    QString text() const;
    // Rich: as the rich controller's `setText`. Plain: replaces the field's
    // text (and so its selection) only when it differs.
    void setText(const QString& markdown);

    ListenerId addListener(Listener listener);
    void removeListener(ListenerId id);

    // The rich controller (rich mode only, else null).
    EntryMarkdownEditorController* markdownController() const { return m_markdown; }
    // The plain field's text (plain mode only, else null).
    QTextDocument* plainDocument() const { return m_plain; }
    // The plain field reports its cursor; a change notifies the listeners.
    void setPlainSelection(int anchor, int position);

    void dispose();

private:
    bool m_rich;
    EntryMarkdownEditorController* m_markdown = nullptr;
    QTextDocument* m_plain = nullptr;
    ChangeListenerList m_plainListeners;
    int m_plainAnchor = 0;
    int m_plainPosition = 0;
    bool m_disposed = false;
};

} // namespace velkaris
