#pragma once

// Turns an entry's stored markdown into the rich editor's document and back.
// The stored text is what fingerprints and sync hash, so writing is
// deterministic: one document always gives the same bytes.
//
// Around the plain markdown reader and writer sit passes of our own: empty
// paragraphs (which markdown would collapse) travel as a paragraph holding
// only U+200B; task headings ("- [ ] # Title") become level-2 headings whose
// text starts with an invisible state marker (U+2060 open, U+2063 done); the
// priority mark "! " of a task is stored unescaped.

#include "shared/widgets/editor_delta.h"

#include <QString>

namespace velkaris {

class EntryMarkdownConverter {
public:
    static constexpr QChar kOpenTaskMarker{0x2060};
    static constexpr QChar kDoneTaskMarker{0x2063};
    static constexpr QChar kEmptyParagraph{0x200B};

    static EditorDelta documentFromMarkdown(const QString& markdown);
    static QString markdownFromDocument(const EditorDelta& document);

    // The plain reader and writer without the passes around them.
    static EditorDelta markdownToDelta(const QString& markdown);
    static QString deltaToMarkdown(const EditorDelta& document);

private:
    static QString preserveEmptyParagraphsForMarkdown(const QString& text);
    static QString todoBlocksToEditorMarkdown(const QString& text);
    static EditorDelta indentTasksUnderTodoHeadings(const EditorDelta& delta);
    static QString editorMarkdownToTodoBlocks(const QString& text);
    static QString restoreTodoHeading(const QString& line);
    static QString restorePriorityMarks(const QString& text);
};

} // namespace velkaris
