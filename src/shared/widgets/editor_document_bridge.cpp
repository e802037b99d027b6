/*
 * Translates between an EditorDelta and a QTextDocument, and changes the kind of selected lines in
 * place. fill() writes line kinds into block formats, list membership and the bridge's own
 * properties; read() gets them back through lineAttributes() and inlineAttributes(), so what one
 * side writes the other must recognise. Margins, colours and font sizes are look and are not read
 * back. Where setHeading(), toggleList() and toggleQuote() set a kind, they clear the old one,
 * write the new one and then recompute the spacing, which depends on the finished kind, inside one
 * edit block that makes a single undo step.
 */
#include "shared/widgets/editor_document_bridge.h"

#include "shared/widgets/font_icon.h"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>

#include <map>

namespace velkaris {

namespace editor_bridge_detail {

using Attributes = EditorDelta::Attributes;
using ListKind = EditorDelta::ListKind;
using Op = EditorDelta::Op;

// QTextDocument keeps a soft break inside a block as the first character and uses the second to
// stand for an inline image; read() splits on both.
constexpr QChar kLineSeparator{0x2028};
constexpr QChar kObjectReplacement{0xFFFC};

bool isOrderedStyle(QTextListFormat::Style style) {
    switch (style) {
    case QTextListFormat::ListDecimal:
    case QTextListFormat::ListLowerAlpha:
    case QTextListFormat::ListUpperAlpha:
    case QTextListFormat::ListLowerRoman:
    case QTextListFormat::ListUpperRoman:
        return true;
    default:
        return false;
    }
}

// A font set in points reports a pixel size of -1, so points are converted at 96 dots per inch: 12
// points give 12 * 96 / 72 = 16 pixels. A font with neither size falls back to 16.
qreal basePixelSize(const QFont& base) {
    if (base.pixelSize() > 0)
        return base.pixelSize();
    return base.pointSizeF() > 0 ? base.pointSizeF() * 96.0 / 72.0 : 16.0;
}

// Headings draw larger and semi-bold; bold text inside them stays bold.
qreal headingScale(int level) {
    switch (level) {
    case 1:
        return 1.5;
    case 2:
        return 1.3;
    case 3:
        return 1.15;
    default:
        return 1.05;
    }
}

// Starts from the line's format, so a run in a heading keeps the heading's size while bold raises
// its weight from DemiBold to Bold. Code is recognised later by kInlineCodeProperty, not by its
// monospace font.
QTextCharFormat charFormatFor(const Attributes& a, const QTextCharFormat& lineFormat) {
    QTextCharFormat f = lineFormat;
    if (a.bold)
        f.setFontWeight(QFont::Bold);
    if (a.italic)
        f.setFontItalic(true);
    if (a.strike)
        f.setFontStrikeOut(true);
    if (a.code) {
        f.setProperty(EditorDocumentBridge::kInlineCodeProperty, true);
        f.setFontFixedPitch(true);
        f.setFontFamilies(QStringList{QStringLiteral("monospace")});
    }
    if (!a.link.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(a.link);
        f.setFontUnderline(true);
        f.setForeground(QGuiApplication::palette().color(QPalette::Link));
    }
    return f;
}

QTextCharFormat codeLineFormat() {
    QTextCharFormat f;
    f.setFontFixedPitch(true);
    f.setFontFamilies(QStringList{QStringLiteral("monospace")});
    return f;
}

// Without a selection this gives the cursor's own block. The block holding the selection's end is
// included, even when the selection stops at its first position. toggleList() uses the first entry
// unchecked, so the cursor must belong to a document.
std::vector<QTextBlock> blocksOf(const QTextCursor& cursor) {
    std::vector<QTextBlock> blocks;
    QTextDocument* doc = cursor.document();
    QTextBlock b = doc->findBlock(cursor.selectionStart());
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    for (; b.isValid(); b = b.next()) {
        blocks.push_back(b);
        if (b == last)
            break;
    }
    return blocks;
}

void detachFromList(const QTextBlock& block) {
    if (QTextList* list = block.textList())
        list->remove(block);
    // Read again after the removal, which changes the block format and moves the list's indent
    // onto the block; hence the reset to 0. A format copied earlier would still name the list.
    QTextBlockFormat bf = block.blockFormat();
    bf.setIndent(0);
    bf.setMarker(QTextBlockFormat::MarkerType::NoMarker);
    QTextCursor(block).setBlockFormat(bf);
}

// Sets the text of a block to the size and weight of a heading level (0 for
// body text), leaving bold runs bold.
void applyHeadingLook(const QTextBlock& block, int level) {
    const QTextCharFormat look =
        EditorDocumentBridge::headingCharFormat(level, block.document()->defaultFont());
    // The ranges are gathered before a format changes, because changing formats can split or join
    // the fragments being walked. Positions stay valid, as no text is added or removed.
    std::vector<std::pair<int, int>> spans;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment frag = it.fragment();
        if (frag.isValid())
            spans.emplace_back(frag.position(), frag.length());
    }
    for (const auto& [pos, len] : spans) {
        QTextCursor c(const_cast<QTextDocument*>(block.document()));
        c.setPosition(pos);
        c.setPosition(pos + len, QTextCursor::KeepAnchor);
        QTextCharFormat f = c.charFormat();
        QTextCharFormat merged = look;
        if (f.fontWeight() >= QFont::Bold)
            merged.setFontWeight(QFont::Bold);
        if (level == 0)
            merged.clearProperty(QTextFormat::FontPixelSize);
        c.mergeCharFormat(merged);
        // Merging can add or overwrite properties but not remove them, so the heading's pixel size
        // is taken out by setting a complete format.
        if (level == 0) {
            QTextCharFormat cleared = c.charFormat();
            cleared.clearProperty(QTextFormat::FontPixelSize);
            c.setCharFormat(cleared);
        }
    }
    // An empty line has no fragments to restyle. Its block character format decides how text typed
    // there looks, so it gets the same change.
    QTextCursor bc(block);
    QTextCharFormat blockChar = bc.blockCharFormat();
    if (level == 0) {
        blockChar.clearProperty(QTextFormat::FontPixelSize);
        blockChar.setFontWeight(QFont::Normal);
    } else {
        blockChar.merge(look);
    }
    bc.setBlockCharFormat(blockChar);
}

// Turns a block into a plain line: no heading, list, quote or code block.
void clearLineKind(const QTextBlock& block) {
    // Leaving the list rewrites the block format, so it comes before the copy below is taken;
    // writing back an older copy would undo it.
    if (block.textList())
        detachFromList(block);
    QTextBlockFormat bf = block.blockFormat();
    const bool wasHeading = bf.headingLevel() > 0;
    bf.setHeadingLevel(0);
    bf.clearProperty(EditorDocumentBridge::kQuoteProperty);
    bf.clearProperty(EditorDocumentBridge::kCodeBlockProperty);
    bf.clearProperty(EditorDocumentBridge::kCodeLanguageProperty);
    bf.setLeftMargin(0);
    bf.clearBackground();
    QTextCursor(block).setBlockFormat(bf);
    if (wasHeading)
        applyHeadingLook(block, 0);
}

// Room around lines by their kind: paragraphs apart, list lines close,
// headings with air above. Only the look; the markdown does not carry it.
void applyLineSpacing(QTextBlockFormat& bf, const Attributes& a) {
    qreal top = 0, bottom = 6;
    if (a.codeBlock) {
        bottom = 0;
    } else if (a.header > 0) {
        top = a.header == 1 ? 10 : 8;
        bottom = 4;
    } else if (a.list != ListKind::none || a.blockquote) {
        bottom = 3;
    }
    bf.setTopMargin(top);
    bf.setBottomMargin(bottom);
}

void respace(const QTextBlock& block) {
    QTextBlockFormat bf = block.blockFormat();
    applyLineSpacing(bf, EditorDocumentBridge::lineAttributes(block));
    QTextCursor(block).setBlockFormat(bf);
}

QTextBlockFormat quoteBlockFormat(QTextBlockFormat bf) {
    bf.setProperty(EditorDocumentBridge::kQuoteProperty, true);
    bf.setLeftMargin(16);
    return bf;
}

} // namespace editor_bridge_detail

QTextCharFormat EditorDocumentBridge::plainCharFormat() {
    return QTextCharFormat();
}

// Level 0 sets a normal weight and no size, which is why applyHeadingLook() clears the size
// itself. With a 16 pixel base, level 1 gives 24 and level 2 gives 20.8, rounded to 21. DemiBold
// lies below the Bold limit of inlineAttributes(), so a heading's own weight is not read back as
// bold text.
QTextCharFormat EditorDocumentBridge::headingCharFormat(int level, const QFont& base) {
    QTextCharFormat f;
    if (level <= 0) {
        f.setFontWeight(QFont::Normal);
        return f;
    }
    f.setProperty(QTextFormat::FontPixelSize, int(std::lround(editor_bridge_detail::basePixelSize(base) *
                                                              editor_bridge_detail::headingScale(level))));
    f.setFontWeight(QFont::DemiBold);
    return f;
}

void EditorDocumentBridge::fill(QTextDocument& document, const EditorDelta& delta) {
    using namespace editor_bridge_detail; // NOLINT: function scope only
    // Turning undo off drops the history and keeps the load out of it; it is switched on at the
    // end whatever its state was before.
    document.setUndoRedoEnabled(false);
    document.clear();
    QTextCursor c(&document);
    c.beginEditBlock();

    // Split into lines: the runs of each line and its line attributes.
    const EditorDelta normalized = delta.normalized();
    // The pointers refer to ops inside `normalized`, which must stay alive and unchanged until the
    // last line is written. Normalizing has made each line feed a separate op, so no run spans two
    // lines.
    std::vector<std::pair<std::vector<const Op*>, Attributes>> lines;
    std::vector<const Op*> runs;
    for (const Op& op : normalized.ops) {
        if (op.isLineEnd()) {
            lines.emplace_back(std::move(runs), op.attributes.lineOnly());
            runs.clear();
        } else {
            runs.push_back(&op);
        }
    }
    // Runs after the last line feed still form a line, without line attributes, and a delta
    // without ops gives one empty line. Text that ends in a line feed gets no extra line.
    if (!runs.empty() || lines.empty())
        lines.emplace_back(std::move(runs), Attributes{});

    // The lists still open at each indent, so that a list continues past
    // deeper lines.
    std::map<int, QTextList*> openLists;
    const QFont base = document.defaultFont();
    bool first = true;
    for (const auto& [lineRuns, a] : lines) {
        if (!first)
            c.insertBlock(QTextBlockFormat(), QTextCharFormat());
        first = false;
        QTextBlockFormat bf;
        QTextCharFormat lineChar;
        bool divider = false;
        for (const Op* op : lineRuns)
            divider = divider || op->kind == Op::Kind::divider;
        // Where several line attributes are set, code block wins over heading, heading over list
        // and list over quote. lineAttributes() tests in the same order, so a level 2 heading
        // marked as a quote reads back as a heading alone.
        if (a.codeBlock) {
            bf.setProperty(kCodeBlockProperty, true);
            bf.setProperty(kCodeLanguageProperty, a.codeBlockLanguage);
            bf.setBackground(QColor(128, 128, 128, 36));
            lineChar = codeLineFormat();
        } else if (a.header > 0) {
            bf.setHeadingLevel(a.header);
            lineChar = headingCharFormat(a.header, base);
        } else if (a.list == ListKind::none && a.blockquote) {
            bf = quoteBlockFormat(bf);
        }
        if (divider) {
            bf.setProperty(kDividerProperty, true);
            bf.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           QTextLength(QTextLength::PercentageLength, 100));
        }
        applyLineSpacing(bf, a);
        // Set before the line joins a list: membership is part of the block format, so writing
        // this one afterwards would take the line out again. The marker step below avoids that by
        // starting from the block's current format.
        c.setBlockFormat(bf);
        c.setBlockCharFormat(lineChar);

        const bool listLine = !a.codeBlock && a.header == 0 && a.list != ListKind::none;
        if (listLine) {
            const int indent = std::max(0, a.indent);
            const auto style =
                a.list == ListKind::ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
            // Closes lists deeper than this line. For numbered items at indents 1, 2, 1, 2 the
            // third continues the first list, and the fourth starts a new one, counting from 1
            // again.
            openLists.erase(openLists.upper_bound(indent), openLists.end());
            QTextList* list = nullptr;
            // Check items and bullets share the disc style, so they can stand in one list and
            // differ by their markers. A numbered line at the same indent starts a new list and
            // takes over the entry.
            if (auto it = openLists.find(indent);
                it != openLists.end() && it->second->format().style() == style)
                list = it->second;
            if (list) {
                list->add(c.block());
            } else {
                QTextListFormat lf;
                lf.setStyle(style);
                // Qt's list indents start at 1, so a delta indent of 2 is stored as 3, and
                // lineAttributes() takes the one off again.
                lf.setIndent(indent + 1);
                list = c.createList(lf);
                openLists[indent] = list;
            }
            if (a.list == ListKind::checked || a.list == ListKind::unchecked) {
                QTextBlockFormat marked = c.blockFormat();
                marked.setMarker(a.list == ListKind::checked ? QTextBlockFormat::MarkerType::Checked
                                                             : QTextBlockFormat::MarkerType::Unchecked);
                c.setBlockFormat(marked);
            }
        } else {
            openLists.clear();
        }

        for (const Op* op : lineRuns) {
            switch (op->kind) {
            case Op::Kind::text:
                c.insertText(op->text, a.codeBlock ? lineChar : charFormatFor(op->attributes, lineChar));
                break;
            case Op::Kind::image: {
                // Pictures are not fetched while writing: a placeholder shows
                // where one stands, and its source is kept as the name.
                const QUrl name(op->source);
                if (!document.resource(QTextDocument::ImageResource, name).isValid())
                    document.addResource(QTextDocument::ImageResource, name,
                                         FontIcon::pixmap(u"image", 48, QColor(128, 128, 128)));
                QTextImageFormat img;
                // Merged in so that a picture keeps its link and other inline attributes for
                // read().
                img.merge(charFormatFor(op->attributes, lineChar));
                img.setName(op->source);
                c.insertImage(img);
                break;
            }
            case Op::Kind::divider:
                break;
            }
        }
    }
    c.endEditBlock();
    document.setUndoRedoEnabled(true);
}

EditorDelta::Attributes EditorDocumentBridge::lineAttributes(const QTextBlock& block) {
    using editor_bridge_detail::ListKind;
    EditorDelta::Attributes a;
    const QTextBlockFormat bf = block.blockFormat();
    if (bf.boolProperty(kCodeBlockProperty)) {
        a.codeBlock = true;
        a.codeBlockLanguage = bf.stringProperty(kCodeLanguageProperty);
        return a;
    }
    if (bf.headingLevel() > 0) {
        a.header = bf.headingLevel();
        return a;
    }
    if (const QTextList* list = block.textList()) {
        const QTextListFormat lf = list->format();
        a.indent = std::max(0, lf.indent() - 1);
        // The marker decides before the list style, so a numbered list with check markers reads as
        // a checklist.
        switch (bf.marker()) {
        case QTextBlockFormat::MarkerType::Checked:
            a.list = ListKind::checked;
            break;
        case QTextBlockFormat::MarkerType::Unchecked:
            a.list = ListKind::unchecked;
            break;
        default:
            a.list = editor_bridge_detail::isOrderedStyle(lf.style()) ? ListKind::ordered : ListKind::bullet;
            break;
        }
        return a;
    }
    // Qt's own quote level is accepted next to the bridge's property, so quotes that Qt imported
    // from Markdown are recognised too.
    if (bf.boolProperty(kQuoteProperty) || bf.intProperty(QTextFormat::BlockQuoteLevel) > 0)
        a.blockquote = true;
    return a;
}

// A link is read from the anchor alone, without regard to underline or colour, and a monospace
// font without kInlineCodeProperty is not code.
EditorDelta::Attributes EditorDocumentBridge::inlineAttributes(const QTextCharFormat& format) {
    EditorDelta::Attributes a;
    a.bold = format.fontWeight() >= QFont::Bold;
    a.italic = format.fontItalic();
    a.strike = format.fontStrikeOut();
    a.code = format.boolProperty(kInlineCodeProperty);
    if (format.isAnchor())
        a.link = format.anchorHref();
    return a;
}

EditorDelta EditorDocumentBridge::read(const QTextDocument& document) {
    using editor_bridge_detail::Op;
    EditorDelta delta;
    delta.ops.reserve(size_t(document.blockCount()) * 3);
    struct InlineFormat {
        EditorDelta::Attributes attributes;
        QString imageSource;
        bool isImage;
    };
    QHash<int, InlineFormat> inlineByFormat;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const EditorDelta::Attributes line = lineAttributes(block);
        if (block.blockFormat().boolProperty(kDividerProperty)) {
            delta.ops.push_back(Op::divider());
            delta.ops.push_back(Op::lineEnd(line));
            continue;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            // Runs share few formats: their attributes are worked out once
            // per format of the document.
            const int formatIndex = frag.charFormatIndex();
            auto known = inlineByFormat.constFind(formatIndex);
            if (known == inlineByFormat.constEnd()) {
                const QTextCharFormat f = frag.charFormat();
                known = inlineByFormat.insert(formatIndex,
                                              {inlineAttributes(f),
                                               f.isImageFormat() ? f.toImageFormat().name() : QString(),
                                               f.isImageFormat()});
            }
            const QString text = frag.text();
            if (known->isImage) {
                const QString& source = known->imageSource;
                const EditorDelta::Attributes ia =
                    line.codeBlock ? EditorDelta::Attributes{} : known->attributes;
                // Neighbouring images with the same format can share a fragment, so each
                // replacement character gives an image of its own.
                for (QChar ch : text)
                    if (ch == editor_bridge_detail::kObjectReplacement)
                        delta.ops.push_back(Op::image(source, ia));
                continue;
            }
            const EditorDelta::Attributes ia = line.codeBlock ? EditorDelta::Attributes{} : known->attributes;
            // A line separator (Shift+Enter) ends a line of the same kind.
            qsizetype start = 0;
            // Runs one step past the end so that the last piece is written too. For "ab", a line
            // separator and "cd", i = 2 writes "ab" and a line end, and i = 5 writes "cd". A
            // replacement character outside an image format splits the text and is dropped.
            for (qsizetype i = 0; i <= text.size(); ++i) {
                if (i < text.size() && text[i] != editor_bridge_detail::kLineSeparator &&
                    text[i] != editor_bridge_detail::kObjectReplacement)
                    continue;
                if (i > start) {
                    if (!delta.ops.empty() && delta.ops.back().kind == Op::Kind::text &&
                        !delta.ops.back().isLineEnd() && delta.ops.back().attributes == ia)
                        delta.ops.back().text += text.mid(start, i - start);
                    else
                        delta.ops.push_back(Op::insert(text.mid(start, i - start), ia));
                }
                if (i < text.size() && text[i] == editor_bridge_detail::kLineSeparator)
                    delta.ops.push_back(Op::lineEnd(line));
                start = i + 1;
            }
        }
        // The last block gets its line feed too, so an empty document reads as a single line end.
        delta.ops.push_back(Op::lineEnd(line));
    }
    return delta;
}

// The old kind is cleared first, so a list line turned into a heading leaves its list; level 0
// stops there and gives body text.
void EditorDocumentBridge::setHeading(QTextCursor cursor, int level) {
    cursor.beginEditBlock();
    for (const QTextBlock& block : editor_bridge_detail::blocksOf(cursor)) {
        editor_bridge_detail::clearLineKind(block);
        if (level > 0) {
            QTextBlockFormat bf = block.blockFormat();
            bf.setHeadingLevel(level);
            QTextCursor(block).setBlockFormat(bf);
            editor_bridge_detail::applyHeadingLook(block, level);
        }
        editor_bridge_detail::respace(block);
    }
    cursor.endEditBlock();
}

void EditorDocumentBridge::toggleList(QTextCursor cursor, EditorDelta::ListKind kind) {
    const std::vector<QTextBlock> blocks = editor_bridge_detail::blocksOf(cursor);
    const bool checklist = kind == EditorDelta::ListKind::checked || kind == EditorDelta::ListKind::unchecked;
    bool all = true;
    // The kind is removed only when each selected line already has it: with two bullets and a
    // plain line, the first call bullets all three and the second removes them. For a checklist,
    // checked and unchecked count alike.
    for (const QTextBlock& b : blocks) {
        const EditorDelta::ListKind present = lineAttributes(b).list;
        all = all && (checklist ? present == EditorDelta::ListKind::checked ||
                                      present == EditorDelta::ListKind::unchecked
                                : present == kind);
    }
    cursor.beginEditBlock();
    if (all) {
        for (const QTextBlock& b : blocks) {
            editor_bridge_detail::detachFromList(b);
            editor_bridge_detail::respace(b);
        }
        cursor.endEditBlock();
        return;
    }
    // Read before clearing, which takes the line out of its list and loses the level. A plain line
    // starts at 1, Qt's first list indent.
    const QTextList* firstList = blocks.front().textList();
    const int indent = firstList ? std::max(1, firstList->format().indent()) : 1;
    const auto style =
        kind == EditorDelta::ListKind::ordered ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc;
    for (const QTextBlock& b : blocks)
        editor_bridge_detail::clearLineKind(b);
    // Continue the list just above when it is of the same style and level.
    QTextList* list = nullptr;
    if (const QTextBlock above = blocks.front().previous(); above.isValid() && above.textList()) {
        const QTextListFormat lf = above.textList()->format();
        if (lf.style() == style && lf.indent() == indent)
            list = above.textList();
    }
    for (const QTextBlock& b : blocks) {
        QTextCursor bc(b);
        if (list) {
            list->add(b);
        } else {
            QTextListFormat lf;
            lf.setStyle(style);
            lf.setIndent(indent);
            list = bc.createList(lf);
        }
        // Read after the block has joined, so that writing the format back keeps it in the list.
        QTextBlockFormat bf = b.blockFormat();
        if (kind == EditorDelta::ListKind::checked || kind == EditorDelta::ListKind::unchecked)
            bf.setMarker(kind == EditorDelta::ListKind::checked ? QTextBlockFormat::MarkerType::Checked
                                                                : QTextBlockFormat::MarkerType::Unchecked);
        else
            bf.setMarker(QTextBlockFormat::MarkerType::NoMarker);
        bc.setBlockFormat(bf);
        editor_bridge_detail::respace(b);
    }
    cursor.endEditBlock();
}

void EditorDocumentBridge::toggleQuote(QTextCursor cursor) {
    const std::vector<QTextBlock> blocks = editor_bridge_detail::blocksOf(cursor);
    // One line that is not a quote makes the call turn all of them into quotes. clearLineKind()
    // runs in either case, so a heading or list line loses that kind first.
    bool all = true;
    for (const QTextBlock& b : blocks)
        all = all && lineAttributes(b).blockquote;
    cursor.beginEditBlock();
    for (const QTextBlock& b : blocks) {
        editor_bridge_detail::clearLineKind(b);
        if (!all)
            QTextCursor(b).setBlockFormat(editor_bridge_detail::quoteBlockFormat(b.blockFormat()));
        editor_bridge_detail::respace(b);
    }
    cursor.endEditBlock();
}

// A block without a check marker returns before the write and is left untouched. Otherwise the
// whole format is copied and written back, which keeps the line in its list.
void EditorDocumentBridge::toggleCheckbox(QTextBlock block) {
    QTextBlockFormat bf = block.blockFormat();
    switch (bf.marker()) {
    case QTextBlockFormat::MarkerType::Checked:
        bf.setMarker(QTextBlockFormat::MarkerType::Unchecked);
        break;
    case QTextBlockFormat::MarkerType::Unchecked:
        bf.setMarker(QTextBlockFormat::MarkerType::Checked);
        break;
    default:
        return;
    }
    QTextCursor(block).setBlockFormat(bf);
}

void EditorDocumentBridge::setLink(QTextCursor cursor, const QString& target) {
    if (!cursor.hasSelection())
        return;
    // Merging leaves bold, italic and other formats of the selection in place; the look is the one
    // charFormatFor() gives a link.
    if (!target.isEmpty()) {
        QTextCharFormat f;
        f.setAnchor(true);
        f.setAnchorHref(target);
        f.setFontUnderline(true);
        f.setForeground(QGuiApplication::palette().color(QPalette::Link));
        cursor.mergeCharFormat(f);
        return;
    }
    // Removing a link takes its look along: each run of the selection keeps
    // its other formats and loses the anchor, its colour and underline.
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    std::vector<std::pair<std::pair<int, int>, QTextCharFormat>> runs;
    QTextDocument* doc = cursor.document();
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            // Clips a run to the selection: for a selection from 5 to 12 and a run from 3 to 9,
            // only 5 to 9 loses the link.
            const int from = std::max(start, frag.position());
            const int to = std::min(end, frag.position() + frag.length());
            if (from >= to)
                continue;
            QTextCharFormat f = frag.charFormat();
            // Runs that are not links are left out, so their own colour and underline stay.
            if (!f.isAnchor() && f.anchorHref().isEmpty())
                continue;
            f.clearProperty(QTextFormat::IsAnchor);
            f.clearProperty(QTextFormat::AnchorHref);
            f.clearProperty(QTextFormat::ForegroundBrush);
            f.clearProperty(QTextFormat::FontUnderline);
            f.clearProperty(QTextFormat::TextUnderlineStyle);
            runs.push_back({{from, to}, f});
        }
    }
    cursor.beginEditBlock();
    for (const auto& [range, format] : runs) {
        QTextCursor c(doc);
        c.setPosition(range.first);
        c.setPosition(range.second, QTextCursor::KeepAnchor);
        // Set rather than merged, because a merge would not remove the cleared properties.
        c.setCharFormat(format);
    }
    cursor.endEditBlock();
}

} // namespace velkaris
