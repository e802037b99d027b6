#pragma once

// Carries the editor's document between its plain form (EditorDelta) and the
// QTextDocument the writing area edits, and names the formats that stand for
// each attribute there:
// - headings: the block's heading level, drawn larger;
// - lists: QTextList (disc for bullets and checklists, decimal for numbered
//   lines) with the nesting level as the list's indent, checklists with the
//   block's checkbox marker;
// - quotes and code blocks: block properties of their own;
// - bold, italic, strike: the character format's weight, italic and strike
//   out; inline code: a property of its own; links: anchors with their target;
// - images: image formats named by their source; dividers: a block that
//   draws a horizontal rule.

#include "shared/widgets/editor_delta.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextFormat>

class QTextCursor;
class QTextDocument;

namespace velkaris {

class EditorDocumentBridge {
public:
    static constexpr int kQuoteProperty = QTextFormat::UserProperty + 0x4d10;
    static constexpr int kCodeBlockProperty = QTextFormat::UserProperty + 0x4d11;
    static constexpr int kCodeLanguageProperty = QTextFormat::UserProperty + 0x4d12;
    static constexpr int kDividerProperty = QTextFormat::UserProperty + 0x4d13;
    static constexpr int kInlineCodeProperty = QTextFormat::UserProperty + 0x4d14;

    // Replaces the whole content of `document` (its undo history included).
    static void fill(QTextDocument& document, const EditorDelta& delta);
    // The document's present content as a delta.
    static EditorDelta read(const QTextDocument& document);

    static EditorDelta::Attributes lineAttributes(const QTextBlock& block);
    static EditorDelta::Attributes inlineAttributes(const QTextCharFormat& format);

    // The look of body text, relative to the document's default font.
    static QTextCharFormat plainCharFormat();
    // Character format of a heading level (0 for normal text).
    static QTextCharFormat headingCharFormat(int level, const QFont& base);

    // Edits on the blocks a cursor touches; each is one undo step. Line kinds
    // exclude each other: a heading is no list line or quote, and so on.
    static void setHeading(QTextCursor cursor, int level);
    static void toggleList(QTextCursor cursor, EditorDelta::ListKind kind);
    static void toggleQuote(QTextCursor cursor);
    static void toggleCheckbox(QTextBlock block);
    // Sets (or, with an empty target, removes) the link of the selection.
    static void setLink(QTextCursor cursor, const QString& target);
};

} // namespace velkaris
