/*
 * Turns markdown into the contents of a QTextDocument. build clears the document and runs the md4c
 * parser, whose callbacks drive a DocumentWriter that moves one cursor along and keeps stacks of
 * character formats, lists and list items. Some blocks open only when their text arrives, so flags
 * record whether the current block may take text, and whether an empty one is waiting to be used.
 * A loadable picture leaves a one pixel placeholder in the text and a request in the image list
 * for the caller to fulfil. Bare addresses are linked last, over the finished text.
 */
#include "shared/widgets/markdown_document_builder.h"

#include "core/url/url_utils.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QHash>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <md4c.h>

namespace velkaris {

namespace markdown_builder_detail {

// Marks text of code spans and code blocks, where addresses stay text.
constexpr int kCodeProperty = QTextFormat::UserProperty + 13;

// A link in the primary colour, underlined in it at half strength.
QTextCharFormat linkFormat(const MarkdownStyle& style, const QString& href) {
    // Sets only what makes a link, so merging it into another format keeps that format's font,
    // size and weight.
    QTextCharFormat chars;
    chars.setAnchor(true);
    chars.setAnchorHref(href);
    chars.setForeground(style.primary);
    chars.setFontUnderline(true);
    QColor underline = style.primary;
    underline.setAlphaF(0.5f * underline.alphaF());
    chars.setUnderlineColor(underline);
    return chars;
}

// Where a bare address that starts at `start` ends: at a blank or a
// character that never belongs to one, and without what ends the sentence or
// the brackets around it, by the same rule that finds links in texts.
qsizetype bareAddressEnd(const QString& text, qsizetype start) {
    static const QString stops = QStringLiteral("<>\"{}|\\^`[]");
    qsizetype end = start;
    // A picture stands in a block's text as the object replacement character, so an address ends
    // in front of it.
    while (end < text.size() && !text[end].isSpace() && text[end] != QChar::ObjectReplacementCharacter &&
           !stops.contains(text[end]))
        ++end;
    return start + UrlUtils::withoutTrailingPunctuation(text.mid(start, end - start)).size();
}

// Addresses typed as plain text ("https://…", "www.…") become links. They
// are found in the text as shown, after markdown has taken its escapes back:
// the editor stores a typed address as "github\.com\/my\-repo", which no
// reader of the stored text would take for an address. Code keeps its
// addresses as text, and a link written as one keeps its own target.
void linkBareAddresses(QTextDocument* document, const MarkdownStyle& style) {
    static const QRegularExpression start(QStringLiteral("(?:https?://|www\\.)"),
                                          QRegularExpression::CaseInsensitiveOption);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        // A cheap test that spares blocks without any address the pattern search.
        if (!text.contains(QLatin1String("://")) && !text.contains(QLatin1String("www."), Qt::CaseInsensitive))
            continue;
        for (qsizetype from = 0;;) {
            const QRegularExpressionMatch match = start.match(text, from);
            if (!match.hasMatch())
                break;
            const qsizetype at = match.capturedStart();
            // Moves on past the prefix before any check, so a candidate that is turned down is not
            // found again and the loop ends.
            from = match.capturedEnd();
            // Only at the start of a word: "xhttps://" or "awww." is no address.
            if (at > 0 && (text[at - 1].isLetterOrNumber() || text[at - 1] == u'/' || text[at - 1] == u'.'))
                continue;
            const qsizetype end = bareAddressEnd(text, at);
            const QString address = text.mid(at, end - at);
            // "www." needs a host with a dot after it; a scheme needs a host.
            const bool www = !address.contains(QLatin1String("://"));
            const QString host = address.mid(www ? 4 : address.indexOf(QLatin1String("://")) + 3);
            if (host.isEmpty() || (www && !host.section(u'/', 0, 0).contains(u'.')))
                continue;
            bool taken = false;
            QTextCursor cursor(block);
            // A single character that is already a link or code rules out the whole address. The
            // cursor goes one position past each character because charFormat describes the
            // character in front of the cursor.
            for (qsizetype i = at; i < end && !taken; ++i) {
                cursor.setPosition(block.position() + int(i) + 1);
                const QTextCharFormat chars = cursor.charFormat();
                taken = chars.isAnchor() || chars.hasProperty(kCodeProperty);
            }
            from = end;
            if (taken)
                continue;
            cursor.setPosition(block.position() + int(at));
            cursor.setPosition(block.position() + int(end), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(linkFormat(style, www ? QStringLiteral("http://") + address : address));
        }
    }
}

// Returns the character an entity stands for, or the entity as written when it is too short to
// have a body, has a malformed number or is missing from the table.
QString decodeEntity(const QString& entity) {
    // "&...;" as the parser reports it.
    if (entity.size() < 3)
        return entity;
    const QString body = entity.mid(1, entity.size() - 2);
    if (body.startsWith(u'#')) {
        bool ok = false;
        // "&#65;" has the body "#65" and is read as decimal 65; "&#x41;" has "#x41" and is read as
        // hexadecimal 41, also 65. Both give "A". A number too large for uint fails the conversion
        // and the entity is returned unchanged.
        const uint code = (body.size() > 1 && (body[1] == u'x' || body[1] == u'X'))
                              ? body.mid(2).toUInt(&ok, 16)
                              : body.mid(1).toUInt(&ok, 10);
        if (!ok)
            return entity;
        // NUL and values outside Unicode become the replacement character.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return QString(QChar(0xFFFD));
        const char32_t c = code;
        // Code points above 0xFFFF need two QChars, which fromUcs4 produces.
        return QString::fromUcs4(&c, 1);
    }
    static const QHash<QString, QString> named = {
        {"amp", "&"},        {"lt", "<"},          {"gt", ">"},         {"quot", "\""},
        {"apos", "'"},       {"nbsp", "\u00a0"},   {"copy", "\u00a9"},  {"reg", "\u00ae"},
        {"trade", "\u2122"}, {"hellip", "\u2026"}, {"mdash", "\u2014"}, {"ndash", "\u2013"},
        {"laquo", "\u00ab"}, {"raquo", "\u00bb"},  {"bdquo", "\u201e"}, {"ldquo", "\u201c"},
        {"rdquo", "\u201d"}, {"lsquo", "\u2018"},  {"rsquo", "\u2019"}, {"euro", "\u20ac"},
        {"auml", "\u00e4"},  {"ouml", "\u00f6"},   {"uuml", "\u00fc"},  {"Auml", "\u00c4"},
        {"Ouml", "\u00d6"},  {"Uuml", "\u00dc"},   {"szlig", "\u00df"}, {"deg", "\u00b0"},
        {"times", "\u00d7"}, {"middot", "\u00b7"}, {"bull", "\u2022"},  {"sect", "\u00a7"},
        {"para", "\u00b6"},  {"rarr", "\u2192"},   {"larr", "\u2190"},
    };
    const auto it = named.constFind(body);
    return it == named.constEnd() ? entity : *it;
}

// Puts together an attribute such as a link target from the pieces the parser splits it into.
// "a?x=1&amp;y=2" comes as "a?x=1", "&amp;" and "y=2" and gives "a?x=1&y=2".
QString attributeText(const MD_ATTRIBUTE& attribute) {
    if (attribute.text == nullptr || attribute.size == 0)
        return {};
    QString out;
    // The offsets have one entry more than the types, and that last one equals the size. It ends
    // the loop and makes reading offset i + 1 valid for each piece.
    for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
        const MD_OFFSET from = attribute.substr_offsets[i];
        const MD_OFFSET to = attribute.substr_offsets[i + 1];
        const QString piece = QString::fromUtf8(attribute.text + from, qsizetype(to - from));
        switch (attribute.substr_types[i]) {
        case MD_TEXT_ENTITY:
            out += decodeEntity(piece);
            break;
        case MD_TEXT_NULLCHAR:
            out += QChar(0xFFFD);
            break;
        default:
            out += piece;
            break;
        }
    }
    return out;
}

// Receives the parser's events in document order and writes them at m_cursor. It holds the style
// and the image list by reference, so both must outlive it. The handlers return 0 throughout, as
// any other value would make md4c stop parsing.
class DocumentWriter {
public:
    DocumentWriter(const MarkdownStyle& style, QTextDocument* document,
                   std::vector<MarkdownImageRequest>& images)
        : m_style(style), m_document(document), m_cursor(document), m_images(images) {
        QTextCharFormat base;
        base.setFont(style.base);
        base.setForeground(style.text);
        // The base format at the bottom of the stack; code blocks and rules start from it rather
        // than from the format on top.
        m_chars.push_back(base);
        m_mono = QFontDatabase::systemFont(QFontDatabase::FixedFont).families();
    }

    int enterBlock(MD_BLOCKTYPE type, void* detail) {
        switch (type) {
        case MD_BLOCK_DOC:
            break;
        case MD_BLOCK_QUOTE:
            ++m_quoteLevel;
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL: {
            // Must come before the new level is pushed: startBlock adds an unstarted item to the
            // innermost list, so the outer item would otherwise end up in the nested one.
            ensureItemBlock();
            QTextListFormat format;
            // The outermost list gets indent 1, one nested in it 2. The bullets go by the same
            // depth: disc, circle, square, then disc again. Ordered levels count too.
            format.setIndent(int(m_lists.size()) + 1);
            if (type == MD_BLOCK_OL) {
                // Qt 6.4 lists always count from 1: an ordered list's own start
                // number is not shown.
                format.setStyle(QTextListFormat::ListDecimal);
            } else {
                static const QTextListFormat::Style bullets[] = {
                    QTextListFormat::ListDisc, QTextListFormat::ListCircle, QTextListFormat::ListSquare};
                format.setStyle(bullets[m_lists.size() % 3]);
            }
            // The QTextList itself is made in startBlock, since createList needs the first item's
            // block to exist.
            m_lists.push_back({format, nullptr});
            break;
        }
        case MD_BLOCK_LI: {
            const auto* li = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
            // Only remembers the item and its checkbox state; startBlock applies the marker when
            // the item's first block opens.
            Item item;
            if (li->is_task)
                item.marker = (li->task_mark == 'x' || li->task_mark == 'X')
                                  ? QTextBlockFormat::MarkerType::Checked
                                  : QTextBlockFormat::MarkerType::Unchecked;
            m_items.push_back(item);
            break;
        }
        case MD_BLOCK_HR: {
            QTextBlockFormat format = paragraphFormat();
            // The block stays empty. MarkdownContent::paintEvent finds this property and draws the
            // line, and the small font below keeps the block low.
            format.setProperty(MarkdownDocumentBuilder::kRuleProperty, true);
            format.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
            QTextCharFormat chars = m_chars.front();
            QFont small = chars.font();
            small.setPixelSize(6);
            chars.setFont(small);
            startBlock(format, chars);
            break;
        }
        case MD_BLOCK_H: {
            const unsigned level = static_cast<MD_BLOCK_H_DETAIL*>(detail)->level;
            QTextCharFormat chars = m_chars.back();
            QFont font = chars.font();
            // Levels 4 to 6 keep the size of the body text and stand out by weight alone.
            const double size = level == 1 ? 22 : level == 2 ? 18 : level == 3 ? 16 : m_style.basePixelSize();
            font.setPixelSize(int(size));
            font.setWeight(level <= 2 ? QFont::Bold : QFont::DemiBold);
            chars.setFont(font);
            QTextBlockFormat format = paragraphFormat();
            format.setTopMargin(level <= 2 ? 8 : 4);
            format.setHeadingLevel(int(level));
            startBlock(format, chars);
            // Pushed so that the heading's text and the spans in it build on this font; leaveBlock
            // takes it off again.
            m_chars.push_back(chars);
            break;
        }
        case MD_BLOCK_CODE: {
            // No block is opened yet; writeCode does so with the first piece, so a code block
            // without text leaves nothing behind.
            m_inCode = true;
            m_codeStarted = false;
            break;
        }
        case MD_BLOCK_P:
            startParagraph();
            break;
        case MD_BLOCK_TABLE: {
            const auto* table = static_cast<MD_BLOCK_TABLE_DETAIL*>(detail);
            QTextTableFormat format;
            format.setBorder(1);
            format.setBorderBrush(m_style.outlineVariant);
            format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            format.setBorderCollapse(true);
            format.setCellPadding(6);
            format.setCellSpacing(0);
            format.setBottomMargin(8);
            format.setLeftMargin(m_quoteLevel * MarkdownDocumentBuilder::kQuoteIndent);
            // A table that comes first in a list item would otherwise leave the item without a
            // block to carry its marker.
            ensureItemBlock();
            // Head and body rows share one table. The column count is kept at 1 or more because
            // insertTable makes no table without columns.
            m_table = m_cursor.insertTable(int(table->head_row_count + table->body_row_count),
                                           int(std::max(1u, table->col_count)), format);
            m_row = 0;
            m_column = 0;
            break;
        }
        case MD_BLOCK_THEAD:
            m_inHead = true;
            break;
        case MD_BLOCK_TBODY:
            m_inHead = false;
            break;
        case MD_BLOCK_TR:
            m_column = 0;
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            if (!m_table)
                break;
            // Grows the table if the parser reports more cells than the counts it gave at the
            // start.
            if (m_row >= m_table->rows())
                m_table->appendRows(1);
            if (m_column >= m_table->columns())
                m_table->appendColumns(1);
            // Each new cell already contains an empty block, so the cursor moves there and formats
            // that block instead of inserting one.
            m_cursor = m_table->cellAt(m_row, m_column).firstCursorPosition();
            QTextBlockFormat format;
            switch (static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align) {
            case MD_ALIGN_CENTER:
                format.setAlignment(Qt::AlignHCenter);
                break;
            case MD_ALIGN_RIGHT:
                format.setAlignment(Qt::AlignRight);
                break;
            default:
                format.setAlignment(Qt::AlignLeft);
                break;
            }
            m_cursor.setBlockFormat(format);
            QTextCharFormat chars = m_chars.back();
            if (type == MD_BLOCK_TH || m_inHead)
                chars.setFontWeight(QFont::Bold);
            m_cursor.setBlockCharFormat(chars);
            m_chars.push_back(chars);
            // Lets the cell's text go straight in. startParagraph does nothing inside a table, so
            // a block could not be opened that way.
            m_blockOpen = true;
            break;
        }
        default:
            break;
        }
        return 0;
    }

    int leaveBlock(MD_BLOCKTYPE type, void*) {
        switch (type) {
        case MD_BLOCK_QUOTE:
            --m_quoteLevel;
            break;
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            m_lists.pop_back();
            break;
        case MD_BLOCK_LI:
            m_items.pop_back();
            break;
        case MD_BLOCK_H:
            m_chars.pop_back();
            break;
        case MD_BLOCK_CODE: {
            // The last line's break ends the block, it is not an empty line.
            if (m_codeStarted && m_pendingCodeBreak)
                m_pendingCodeBreak = false;
            m_inCode = false;
            break;
        }
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            m_chars.pop_back();
            ++m_column;
            break;
        case MD_BLOCK_TR:
            // Counted on leaving a row and not reset between head and body, so the first body row
            // follows the last head row.
            ++m_row;
            break;
        case MD_BLOCK_TABLE:
            if (m_table) {
                // Leaves the last cell for the block behind the table; without this step, later
                // text would land in that cell.
                m_cursor = m_table->lastCursorPosition();
                m_cursor.movePosition(QTextCursor::NextBlock);
                // The empty block Qt keeps after a table takes the next paragraph.
                m_reuseBlock = true;
                m_blockOpen = false;
            }
            m_table = nullptr;
            break;
        default:
            break;
        }
        return 0;
    }

    int enterSpan(MD_SPANTYPE type, void* detail) {
        if (m_imageDepth > 0) {
            if (type == MD_SPAN_IMG)
                ++m_imageDepth;
            return 0;
        }
        // Starts from the enclosing format, so strong text within emphasis is both bold and
        // italic.
        QTextCharFormat chars = m_chars.back();
        switch (type) {
        case MD_SPAN_EM:
            chars.setFontItalic(true);
            break;
        case MD_SPAN_STRONG:
            chars.setFontWeight(QFont::Bold);
            break;
        case MD_SPAN_DEL:
            chars.setFontStrikeOut(true);
            break;
        case MD_SPAN_CODE:
            applyCode(chars);
            break;
        case MD_SPAN_A: {
            const auto* a = static_cast<MD_SPAN_A_DETAIL*>(detail);
            chars.merge(linkFormat(m_style, attributeText(a->href)));
            break;
        }
        case MD_SPAN_IMG: {
            const auto* img = static_cast<MD_SPAN_IMG_DETAIL*>(detail);
            m_imageDepth = 1;
            // The source and title are known here, but the description arrives as text events, so
            // the picture is inserted only when its span ends.
            m_imageSrc = attributeText(img->src);
            m_imageTitle = attributeText(img->title);
            m_imageAlt.clear();
            break;
        }
        default:
            break;
        }
        m_chars.push_back(chars);
        return 0;
    }

    int leaveSpan(MD_SPANTYPE type, void*) {
        if (m_imageDepth > 1) {
            if (type == MD_SPAN_IMG)
                --m_imageDepth;
            return 0;
        }
        if (m_imageDepth == 1 && type == MD_SPAN_IMG) {
            m_imageDepth = 0;
            m_chars.pop_back();
            insertImage();
            return 0;
        }
        m_chars.pop_back();
        return 0;
    }

    int text(MD_TEXTTYPE type, const MD_CHAR* data, MD_SIZE size) {
        QString piece;
        switch (type) {
        case MD_TEXT_NULLCHAR:
            piece = QString(QChar(0xFFFD));
            break;
        case MD_TEXT_BR:
            // A line separator breaks the line within the same block, so the paragraph's margin
            // does not appear between the lines.
            piece = QString(QChar::LineSeparator);
            break;
        case MD_TEXT_SOFTBR:
            piece = QStringLiteral(" ");
            break;
        case MD_TEXT_ENTITY:
            piece = decodeEntity(QString::fromUtf8(data, qsizetype(size)));
            break;
        default:
            piece = QString::fromUtf8(data, qsizetype(size));
            break;
        }
        // Text inside a picture's span is its description: it is collected for the request or the
        // fallback text and not written to the document.
        if (m_imageDepth > 0) {
            if (type == MD_TEXT_BR || type == MD_TEXT_SOFTBR)
                piece = QStringLiteral(" ");
            m_imageAlt += piece;
            return 0;
        }
        if (m_inCode) {
            writeCode(piece);
            return 0;
        }
        ensureTextBlock();
        // The quote look is added as the text is written, so the formats on the stack stay free of
        // it.
        m_cursor.insertText(piece, quoteChars(m_chars.back()));
        return 0;
    }

private:
    struct ListLevel {
        QTextListFormat format;
        // Null until the level's first item opens its block; the document owns the list.
        QTextList* list;
    };
    struct Item {
        // Set once the item has a block of its own. Until then the next block opened becomes the
        // item's and gets its marker.
        bool started = false;
        QTextBlockFormat::MarkerType marker = QTextBlockFormat::MarkerType::NoMarker;
    };

    QTextBlockFormat paragraphFormat() const {
        QTextBlockFormat format;
        format.setLineHeight(MarkdownDocumentBuilder::kParagraphLineHeight * 100,
                             QTextBlockFormat::ProportionalHeight);
        format.setBottomMargin(8);
        if (m_quoteLevel > 0) {
            format.setLeftMargin(m_quoteLevel * MarkdownDocumentBuilder::kQuoteIndent);
            // Read back by MarkdownContent::paintEvent to draw one bar per level into the margin
            // set above.
            format.setProperty(MarkdownDocumentBuilder::kQuoteLevelProperty, m_quoteLevel);
        }
        // Indents an item's further paragraphs, which are not list entries themselves, so that
        // they line up beneath it.
        if (!m_lists.empty())
            format.setIndent(int(m_lists.size()));
        return format;
    }

    // Quoted text is italic in the muted colour; its links keep theirs.
    QTextCharFormat quoteChars(QTextCharFormat chars) const {
        if (m_quoteLevel > 0) {
            chars.setFontItalic(true);
            if (!chars.isAnchor())
                chars.setForeground(m_style.onSurfaceVariant);
        }
        return chars;
    }

    void applyCode(QTextCharFormat& chars) const {
        QFont font = chars.font();
        font.setFamilies(m_mono);
        // A base of 15 pixels gives 13.8, rounded to 14. A font set in points reports a pixel size
        // of -1 and gets 14 as well.
        font.setPixelSize(qRound(m_style.base.pixelSize() > 0 ? m_style.base.pixelSize() * 0.92 : 14));
        chars.setFont(font);
        chars.setBackground(m_style.codeBackground());
        // Tells linkBareAddresses to leave addresses in this text alone; the font and background
        // would not identify it reliably.
        chars.setProperty(kCodeProperty, true);
    }

    // Opens the block that following text goes into and, if a list item is still waiting for its
    // first block, makes this block the item's.
    void startBlock(QTextBlockFormat format, const QTextCharFormat& chars) {
        const bool newItem = !m_items.empty() && !m_items.back().started;
        if (newItem) {
            // The list's own format already indents its entries, so the paragraph's indent would
            // be added on top.
            format.setIndent(0);
            format.setMarker(m_items.back().marker);
            format.setBottomMargin(4);
        }
        // A new document and the place behind a table already have an empty block. Filling it
        // avoids a blank line there.
        if (m_reuseBlock) {
            m_cursor.setBlockFormat(format);
            m_cursor.setBlockCharFormat(chars);
            m_reuseBlock = false;
        } else {
            m_cursor.insertBlock(format, chars);
        }
        if (newItem) {
            ListLevel& level = m_lists.back();
            // The first item creates the list around its block; later ones join it, which keeps an
            // ordered list counting on.
            if (level.list == nullptr) {
                level.list = m_cursor.createList(level.format);
            } else {
                level.list->add(m_cursor.block());
            }
            m_items.back().started = true;
        }
        m_blockOpen = true;
    }

    void startParagraph() {
        if (m_table)
            return; // cells hold their own block
        startBlock(paragraphFormat(), quoteChars(m_chars.back()));
    }

    // A tight list item's text and a nested list need the item's own block.
    void ensureItemBlock() {
        if (!m_items.empty() && !m_items.back().started)
            startParagraph();
    }

    void ensureTextBlock() {
        // The parser sends no paragraph events for the items of a tight list, so their text
        // arrives without a block. m_blockOpen alone is not enough, as it may still be set from
        // the previous item, whose line this text would then continue.
        if (!m_items.empty() && !m_items.back().started) {
            startParagraph();
        } else if (!m_blockOpen) {
            startParagraph();
        }
    }

    void writeCode(const QString& piece) {
        // Starts from the base format, so code blocks do not take on bold or italics from around
        // them.
        QTextCharFormat chars = m_chars.front();
        applyCode(chars);
        QTextBlockFormat format = paragraphFormat();
        format.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
        // Each code line is a block of its own; without a margin between them their backgrounds
        // meet in one area.
        format.setBottomMargin(0);
        format.setBackground(m_style.codeBackground());
        format.setNonBreakableLines(true);
        const QStringList lines = piece.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!m_codeStarted || m_pendingCodeBreak) {
                startBlock(format, chars);
                m_codeStarted = true;
                m_pendingCodeBreak = false;
            }
            if (!lines[i].isEmpty())
                m_cursor.insertText(lines[i], chars);
            if (i + 1 < lines.size())
                m_pendingCodeBreak = true;
        }
    }

    void insertImage() {
        const std::optional<MarkdownImageRequest::Source> source =
            MarkdownDocumentBuilder::imageSourceFor(m_imageSrc);
        QTextBlockFormat format = paragraphFormat();
        format.setTopMargin(MarkdownDocumentBuilder::kImageSpacing);
        format.setBottomMargin(MarkdownDocumentBuilder::kImageSpacing);
        format.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
        const QTextCharFormat chars = m_chars.back();
        // Every picture gets a line of its own with the space around it.
        const bool emptyHere = m_blockOpen && m_cursor.block().length() <= 1;
        if (emptyHere) {
            m_cursor.setBlockFormat(format);
        } else {
            // For "a ![x](u) b" the block holding "a " stays, the picture goes into a block
            // inserted here, and "b" starts a third one because m_blockOpen is cleared at the end.
            if (!m_blockOpen && m_reuseBlock) {
                m_cursor.setBlockFormat(format);
                m_reuseBlock = false;
            } else {
                m_cursor.insertBlock(format, chars);
            }
        }
        m_blockOpen = true;
        // An address that cannot be loaded gets its text right away and no request, so the caller
        // never waits for it.
        if (!source) {
            m_cursor.insertText(
                MarkdownDocumentBuilder::imageFallbackText(m_imageSrc, m_imageTitle, m_imageAlt), chars);
        } else {
            MarkdownImageRequest request;
            request.source = *source;
            request.uri = m_imageSrc;
            request.title = m_imageTitle;
            request.alt = m_imageAlt;
            // Numbered by position in the list, so the same address used twice still gives two
            // separate resources.
            request.resourceName = QStringLiteral("velkaris-markdown-image:%1").arg(m_images.size());
            QTextImageFormat image;
            image.setName(request.resourceName);
            image.setWidth(1);
            image.setHeight(1);
            // Taken before the insertion: the picture takes up one character, so the selection
            // from here to one further covers exactly it. The caller relies on this selection both
            // to format the picture and to replace it with text.
            const int at = m_cursor.position();
            m_cursor.insertImage(image);
            request.placeholder = QTextCursor(m_document);
            request.placeholder.setPosition(at);
            request.placeholder.setPosition(at + 1, QTextCursor::KeepAnchor);
            // Text written right after the picture must not join its selection.
            request.placeholder.setKeepPositionOnInsert(true);
            m_images.push_back(std::move(request));
        }
        // Text after the picture continues in a block of its own.
        m_blockOpen = false;
    }

    const MarkdownStyle& m_style;
    QTextDocument* m_document;
    QTextCursor m_cursor;
    std::vector<MarkdownImageRequest>& m_images;
    QStringList m_mono;
    std::vector<QTextCharFormat> m_chars;
    std::vector<ListLevel> m_lists;
    std::vector<Item> m_items;
    int m_quoteLevel = 0;
    // Starts out true because an empty document already contains one block, which the first
    // paragraph takes over.
    bool m_reuseBlock = true;
    bool m_blockOpen = false;
    bool m_inCode = false;
    bool m_codeStarted = false;
    bool m_pendingCodeBreak = false;
    QTextTable* m_table = nullptr;
    int m_row = 0;
    int m_column = 0;
    bool m_inHead = false;
    int m_imageDepth = 0;
    QString m_imageSrc, m_imageTitle, m_imageAlt;
};

} // namespace markdown_builder_detail

// Prefers the description, then the title, and falls back to the address when both are blank. The
// label is filled in after translation, so the lookup sees only the fixed text.
QString MarkdownDocumentBuilder::imageFallbackText(const QString& uri, const QString& title,
                                                   const QString& alt) {
    QString label = alt.trimmed();
    if (label.isEmpty())
        label = title.trimmed();
    if (label.isEmpty())
        label = uri;
    return QCoreApplication::translate("velkaris::MarkdownContent", "[Image unavailable: %1]").arg(label);
}

// An empty result means the picture is not loaded at all and shows its fallback text. Blanks
// around the address and the case of its scheme do not matter.
std::optional<MarkdownImageRequest::Source> MarkdownDocumentBuilder::imageSourceFor(const QString& uri) {
    const QUrl url(uri.trimmed());
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https")
        return MarkdownImageRequest::Source::web;
    if (scheme == u"file")
        return MarkdownImageRequest::Source::file;
    // Relative paths (an attachment's path among them) and every other scheme.
    return std::nullopt;
}

void MarkdownDocumentBuilder::build(const QString& markdown, QTextDocument* document) {
    document->clear();
    // Requests from an earlier build would hold cursors into text that has just been cleared, and
    // the numbering of resource names starts from this list's size.
    m_images.clear();
    markdown_builder_detail::DocumentWriter writer(m_style, document, m_images);
    MD_PARSER parser{};
    parser.abi_version = 0;
    // Raw HTML is shown as the text it is, never interpreted. Bare web
    // addresses are linked afterwards, in the text as shown (see
    // linkBareAddresses); the parser would end them at the first escape.
    parser.flags = MD_FLAG_PERMISSIVEEMAILAUTOLINKS | MD_FLAG_TABLES | MD_FLAG_STRIKETHROUGH |
                   MD_FLAG_TASKLISTS | MD_FLAG_NOHTML;
    // md4c takes plain C function pointers, so the lambdas capture nothing and get the writer back
    // through the user pointer passed to md_parse.
    parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* u) {
        return static_cast<markdown_builder_detail::DocumentWriter*>(u)->enterBlock(t, d);
    };
    parser.leave_block = [](MD_BLOCKTYPE t, void* d, void* u) {
        return static_cast<markdown_builder_detail::DocumentWriter*>(u)->leaveBlock(t, d);
    };
    parser.enter_span = [](MD_SPANTYPE t, void* d, void* u) {
        return static_cast<markdown_builder_detail::DocumentWriter*>(u)->enterSpan(t, d);
    };
    parser.leave_span = [](MD_SPANTYPE t, void* d, void* u) {
        return static_cast<markdown_builder_detail::DocumentWriter*>(u)->leaveSpan(t, d);
    };
    parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* u) {
        return static_cast<markdown_builder_detail::DocumentWriter*>(u)->text(t, s, n);
    };
    // Kept in a variable because the parser reads from this buffer, and hands pointers into it to
    // the callbacks, until md_parse returns.
    const QByteArray utf8 = markdown.toUtf8();
    md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &writer);
    // Runs after parsing because it needs whole blocks of text, in which the parser's separate
    // pieces of an address have come together, and the link and code marks the writer has set.
    markdown_builder_detail::linkBareAddresses(document, m_style);
}

} // namespace velkaris
