#include "shared/widgets/entry_markdown_converter.h"

#include <md4c.h>

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cctype>

namespace velkaris {

namespace entry_markdown_detail {

using Attributes = EditorDelta::Attributes;
using ListKind = EditorDelta::ListKind;
using Op = EditorDelta::Op;

// Whitespace as the task patterns count it: the ECMAScript class \s
// (white space and line terminators), spelled out.
bool isPatternSpace(QChar c) {
    switch (c.unicode()) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        return c.unicode() >= 0x2000 && c.unicode() <= 0x200A;
    }
}

// Characters "." does not match in those patterns.
bool isLineTerminator(QChar c) {
    const char16_t u = c.unicode();
    return u == 0x0A || u == 0x0D || u == 0x2028 || u == 0x2029;
}

QStringView trimmedPattern(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isPatternSpace(s[b]))
        ++b;
    while (e > b && isPatternSpace(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

QStringView trimmedStartPattern(QStringView s) {
    qsizetype b = 0;
    while (b < s.size() && isPatternSpace(s[b]))
        ++b;
    return s.mid(b);
}

// A task line: optional indentation, "- [", a state character (blank, x or
// X), "] ", then the task text up to the end of the line. A line that holds a
// line terminator (a trailing CR) is no task line.
struct TaskLineMatch {
    QChar state;
    QStringView text;
};

std::optional<TaskLineMatch> matchTaskLine(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && isPatternSpace(line[i]))
        ++i;
    if (line.size() - i < 6)
        return std::nullopt;
    if (line[i] != u'-' || line[i + 1] != u' ' || line[i + 2] != u'[')
        return std::nullopt;
    const QChar state = line[i + 3];
    if (state != u' ' && state != u'x' && state != u'X')
        return std::nullopt;
    if (line[i + 4] != u']' || line[i + 5] != u' ')
        return std::nullopt;
    const QStringView text = line.mid(i + 6);
    for (QChar c : text)
        if (isLineTerminator(c))
            return std::nullopt;
    return TaskLineMatch{state, text};
}

// One to six "#" and a blank at the start of a line.
qsizetype atxHeadingPrefixLength(QStringView line) {
    qsizetype n = 0;
    while (n < line.size() && n < 7 && line[n] == u'#')
        ++n;
    if (n < 1 || n > 6 || n >= line.size() || line[n] != u' ')
        return 0;
    return n + 1;
}

// Follows fenced code blocks line by line, so that the task passes leave
// code as it stands in both directions: a fence is up to three blanks, then
// three or more backticks (with no backtick after them) or tildes; the block
// ends at a line of the same character, at least as long, and blanks only.
struct CodeFences {
    QChar fence;
    qsizetype length = 0;

    static std::pair<QChar, qsizetype> fenceOf(QStringView line) {
        qsizetype i = 0;
        while (i < line.size() && i < 3 && line[i] == u' ')
            ++i;
        if (i >= line.size() || (line[i] != u'`' && line[i] != u'~'))
            return {QChar(), 0};
        const QChar c = line[i];
        qsizetype n = 0;
        while (i + n < line.size() && line[i + n] == c)
            ++n;
        if (n < 3 || (c == u'`' && line.mid(i + n).contains(u'`')))
            return {QChar(), 0};
        return {c, n};
    }

    // True when `line` belongs to a code block, its fences included.
    bool isCode(QStringView line) {
        const auto [c, n] = fenceOf(line);
        if (length > 0) {
            if (c == fence && n >= length) {
                qsizetype i = 0;
                while (i < line.size() && line[i] == u' ')
                    ++i;
                if (trimmedPattern(line.mid(i + n)).isEmpty())
                    length = 0;
            }
            return true;
        }
        if (n == 0)
            return false;
        fence = c;
        length = n;
        return true;
    }
};

// The blanks in front of a list line as the writer writes it ("- " or a
// number and ". " after four blanks per level), or -1 for any other line.
qsizetype listLineIndent(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ')
        ++i;
    const QStringView rest = line.mid(i);
    if (rest.startsWith(QLatin1String("- ")))
        return i;
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits] >= u'0' && rest[digits] <= u'9')
        ++digits;
    return digits > 0 && rest.mid(digits).startsWith(QLatin1String(". ")) ? i : -1;
}

bool containsTaskMarker(QStringView s) {
    return s.contains(EntryMarkdownConverter::kOpenTaskMarker) ||
           s.contains(EntryMarkdownConverter::kDoneTaskMarker);
}

// ---------------------------------------------------------------------------
// Markdown to delta, over the GitHub-flavoured parser.

QString decodeEntity(QStringView entity) {
    // entity is "&...;"
    if (entity.size() < 3)
        return entity.toString();
    const QStringView body = entity.mid(1, entity.size() - 2);
    if (body.startsWith(u'#')) {
        bool ok = false;
        uint cp = 0;
        if (body.size() > 1 && (body[1] == u'x' || body[1] == u'X'))
            cp = body.mid(2).toUInt(&ok, 16);
        else
            cp = body.mid(1).toUInt(&ok, 10);
        // Invalid and zero code points stand for the replacement character.
        if (!ok || cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        const char32_t c = char32_t(cp);
        return QString::fromUcs4(&c, 1);
    }
    static const QHash<QString, QString> kNamed = {
        {QStringLiteral("amp"), QStringLiteral("&")},       {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},      {QStringLiteral("nbsp"), QString(QChar(0xA0))},
        {QStringLiteral("copy"), QString(QChar(0xA9))},     {QStringLiteral("reg"), QString(QChar(0xAE))},
        {QStringLiteral("hellip"), QString(QChar(0x2026))}, {QStringLiteral("ndash"), QString(QChar(0x2013))},
        {QStringLiteral("mdash"), QString(QChar(0x2014))},  {QStringLiteral("euro"), QString(QChar(0x20AC))},
        {QStringLiteral("laquo"), QString(QChar(0xAB))},    {QStringLiteral("raquo"), QString(QChar(0xBB))},
        {QStringLiteral("auml"), QString(QChar(0xE4))},     {QStringLiteral("ouml"), QString(QChar(0xF6))},
        {QStringLiteral("uuml"), QString(QChar(0xFC))},     {QStringLiteral("Auml"), QString(QChar(0xC4))},
        {QStringLiteral("Ouml"), QString(QChar(0xD6))},     {QStringLiteral("Uuml"), QString(QChar(0xDC))},
        {QStringLiteral("szlig"), QString(QChar(0xDF))},
    };
    const auto it = kNamed.constFind(body.toString());
    return it != kNamed.constEnd() ? *it : entity.toString();
}

QString attributeText(const MD_ATTRIBUTE& a) {
    QString out;
    if (!a.text)
        return out;
    for (int i = 0; a.substr_offsets[i] < a.size; ++i) {
        const MD_OFFSET b = a.substr_offsets[i];
        const MD_OFFSET e = a.substr_offsets[i + 1];
        const QString part = QString::fromUtf8(a.text + b, qsizetype(e - b));
        switch (a.substr_types[i]) {
        case MD_TEXT_ENTITY:
            out += decodeEntity(part);
            break;
        case MD_TEXT_NULLCHAR:
            out += QChar(0xFFFD);
            break;
        default:
            out += part;
            break;
        }
    }
    return out;
}

class DeltaReader {
public:
    EditorDelta read(const QString& markdown) {
        const QByteArray utf8 = markdown.toUtf8();
        MD_PARSER parser{};
        parser.abi_version = 0;
        parser.flags = MD_DIALECT_GITHUB;
        parser.enter_block = [](MD_BLOCKTYPE t, void* d, void* self) {
            return static_cast<DeltaReader*>(self)->enterBlock(t, d);
        };
        parser.leave_block = [](MD_BLOCKTYPE t, void* d, void* self) {
            return static_cast<DeltaReader*>(self)->leaveBlock(t, d);
        };
        parser.enter_span = [](MD_SPANTYPE t, void* d, void* self) {
            return static_cast<DeltaReader*>(self)->enterSpan(t, d);
        };
        parser.leave_span = [](MD_SPANTYPE t, void* d, void* self) {
            return static_cast<DeltaReader*>(self)->leaveSpan(t, d);
        };
        parser.text = [](MD_TEXTTYPE t, const MD_CHAR* s, MD_SIZE n, void* self) {
            return static_cast<DeltaReader*>(self)->text(t, s, n);
        };
        md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, this);
        if (m_lineHasContent)
            m_delta.ops.push_back(Op::lineEnd(lineAttributes()));
        return std::move(m_delta);
    }

private:
    struct Container {
        MD_BLOCKTYPE type;
        ListKind itemKind = ListKind::none; // for list items
        size_t lineEndsAtEntry = 0;         // for list items
    };

    EditorDelta m_delta;
    std::vector<Container> m_containers;
    size_t m_lineEnds = 0;
    bool m_lineHasContent = false;
    int m_headingLevel = 0;
    bool m_inCodeBlock = false;
    bool m_inHtmlBlock = false;
    QString m_codeLanguage;
    QByteArray m_verbatim;
    int m_emphasis = 0, m_strong = 0, m_strike = 0, m_codeSpan = 0, m_image = 0;
    std::vector<QString> m_links;
    int m_cellsInRow = 0;

    Attributes lineAttributes() const {
        Attributes a;
        if (m_headingLevel > 0) {
            a.header = m_headingLevel;
            return a;
        }
        for (auto it = m_containers.rbegin(); it != m_containers.rend(); ++it) {
            if (it->type == MD_BLOCK_QUOTE) {
                a.blockquote = true;
                return a;
            }
            if (it->type == MD_BLOCK_LI) {
                a.list = it->itemKind;
                int lists = 0;
                for (const Container& c : m_containers)
                    lists += (c.type == MD_BLOCK_UL || c.type == MD_BLOCK_OL) ? 1 : 0;
                a.indent = std::max(0, lists - 1);
                return a;
            }
        }
        return a;
    }

    Attributes inlineAttributes() const {
        Attributes a;
        a.bold = m_strong > 0;
        a.italic = m_emphasis > 0;
        a.strike = m_strike > 0;
        a.code = m_codeSpan > 0;
        if (!m_links.empty())
            a.link = m_links.back();
        return a;
    }

    void endLine(Attributes attributes) {
        m_delta.ops.push_back(Op::lineEnd(std::move(attributes)));
        ++m_lineEnds;
        m_lineHasContent = false;
    }
    void flushLine() {
        if (m_lineHasContent)
            endLine(lineAttributes());
    }

    void appendText(const QString& s) {
        if (s.isEmpty())
            return;
        Attributes a = inlineAttributes();
        if (!m_delta.ops.empty()) {
            Op& last = m_delta.ops.back();
            if (last.kind == Op::Kind::text && !last.isLineEnd() && last.attributes == a) {
                last.text += s;
                m_lineHasContent = true;
                return;
            }
        }
        m_delta.ops.push_back(Op::insert(s, std::move(a)));
        m_lineHasContent = true;
    }

    // Code and raw HTML blocks arrive with their line feeds; each of their
    // lines becomes a line of the document.
    void emitVerbatimLines(const Attributes& attributes) {
        QString all = QString::fromUtf8(m_verbatim);
        m_verbatim.clear();
        if (all.endsWith(QLatin1Char('\n')))
            all.chop(1);
        const QStringList lines = all.split(QLatin1Char('\n'));
        for (const QString& line : lines) {
            if (!line.isEmpty())
                m_delta.ops.push_back(Op::insert(line));
            endLine(attributes);
        }
    }

    int enterBlock(MD_BLOCKTYPE type, void* detail) {
        switch (type) {
        case MD_BLOCK_DOC:
            break;
        case MD_BLOCK_QUOTE:
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            flushLine();
            m_containers.push_back({type});
            break;
        case MD_BLOCK_LI: {
            flushLine();
            const auto* li = static_cast<const MD_BLOCK_LI_DETAIL*>(detail);
            ListKind kind = ListKind::bullet;
            if (li->is_task)
                kind =
                    (li->task_mark == 'x' || li->task_mark == 'X') ? ListKind::checked : ListKind::unchecked;
            else if (!m_containers.empty() && m_containers.back().type == MD_BLOCK_OL)
                kind = ListKind::ordered;
            m_containers.push_back({type, kind, m_lineEnds});
            break;
        }
        case MD_BLOCK_HR:
            flushLine();
            m_delta.ops.push_back(Op::divider());
            endLine({});
            break;
        case MD_BLOCK_H:
            flushLine();
            m_headingLevel = int(static_cast<const MD_BLOCK_H_DETAIL*>(detail)->level);
            break;
        case MD_BLOCK_CODE: {
            flushLine();
            m_inCodeBlock = true;
            const auto* code = static_cast<const MD_BLOCK_CODE_DETAIL*>(detail);
            // The language comes from the class the fence would get in HTML
            // ("language-" and the info string's first word): the part after
            // its last "-".
            const QString lang = attributeText(code->lang);
            m_codeLanguage = lang.isEmpty() ? QString() : lang.mid(lang.lastIndexOf(QLatin1Char('-')) + 1);
            break;
        }
        case MD_BLOCK_HTML:
            flushLine();
            m_inHtmlBlock = true;
            break;
        case MD_BLOCK_P:
        case MD_BLOCK_TABLE:
        case MD_BLOCK_THEAD:
        case MD_BLOCK_TBODY:
            flushLine();
            break;
        case MD_BLOCK_TR:
            flushLine();
            m_cellsInRow = 0;
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD:
            // A table keeps its text: one line per row, cells joined by " | ".
            if (m_cellsInRow++ > 0)
                appendText(QStringLiteral(" | "));
            break;
        }
        return 0;
    }

    int leaveBlock(MD_BLOCKTYPE type, void*) {
        switch (type) {
        case MD_BLOCK_QUOTE:
        case MD_BLOCK_UL:
        case MD_BLOCK_OL:
            flushLine();
            m_containers.pop_back();
            break;
        case MD_BLOCK_LI:
            if (m_lineHasContent || m_lineEnds == m_containers.back().lineEndsAtEntry)
                endLine(lineAttributes());
            m_containers.pop_back();
            break;
        case MD_BLOCK_H:
            endLine(lineAttributes());
            m_headingLevel = 0;
            break;
        case MD_BLOCK_CODE: {
            Attributes a;
            a.codeBlock = true;
            a.codeBlockLanguage = m_codeLanguage;
            emitVerbatimLines(a);
            m_inCodeBlock = false;
            break;
        }
        case MD_BLOCK_HTML:
            emitVerbatimLines(lineAttributes());
            m_inHtmlBlock = false;
            break;
        case MD_BLOCK_TR:
            // Empty cells at the end would leave blanks that the next read drops.
            if (!m_delta.ops.empty() && m_delta.ops.back().kind == Op::Kind::text &&
                !m_delta.ops.back().isLineEnd()) {
                QString& last = m_delta.ops.back().text;
                for (;;) {
                    while (last.endsWith(QLatin1Char(' ')))
                        last.chop(1);
                    if (!last.endsWith(QLatin1String(" |")))
                        break;
                    last.chop(2);
                }
                if (last.isEmpty())
                    m_delta.ops.pop_back();
            }
            flushLine();
            break;
        case MD_BLOCK_P:
            flushLine();
            break;
        default:
            break;
        }
        return 0;
    }

    int enterSpan(MD_SPANTYPE type, void* detail) {
        switch (type) {
        case MD_SPAN_EM:
            ++m_emphasis;
            break;
        case MD_SPAN_STRONG:
            ++m_strong;
            break;
        case MD_SPAN_DEL:
            ++m_strike;
            break;
        case MD_SPAN_CODE:
            ++m_codeSpan;
            break;
        case MD_SPAN_A:
            m_links.push_back(attributeText(static_cast<const MD_SPAN_A_DETAIL*>(detail)->href));
            break;
        case MD_SPAN_IMG: {
            if (m_image++ == 0) {
                Attributes a = inlineAttributes();
                m_delta.ops.push_back(
                    Op::image(attributeText(static_cast<const MD_SPAN_IMG_DETAIL*>(detail)->src), a));
                m_lineHasContent = true;
            }
            break;
        }
        default:
            break;
        }
        return 0;
    }

    int leaveSpan(MD_SPANTYPE type, void*) {
        switch (type) {
        case MD_SPAN_EM:
            --m_emphasis;
            break;
        case MD_SPAN_STRONG:
            --m_strong;
            break;
        case MD_SPAN_DEL:
            --m_strike;
            break;
        case MD_SPAN_CODE:
            --m_codeSpan;
            break;
        case MD_SPAN_A:
            m_links.pop_back();
            break;
        case MD_SPAN_IMG:
            --m_image;
            break;
        default:
            break;
        }
        return 0;
    }

    int text(MD_TEXTTYPE type, const MD_CHAR* s, MD_SIZE n) {
        if (m_inCodeBlock || m_inHtmlBlock) {
            m_verbatim.append(s, qsizetype(n));
            return 0;
        }
        if (m_image > 0)
            return 0; // an image's alt text has no place in the document
        switch (type) {
        case MD_TEXT_BR:
        case MD_TEXT_SOFTBR:
            endLine(lineAttributes());
            break;
        case MD_TEXT_NULLCHAR:
            appendText(QString(QChar(0xFFFD)));
            break;
        case MD_TEXT_ENTITY:
            appendText(decodeEntity(QString::fromUtf8(s, qsizetype(n))));
            break;
        default:
            appendText(QString::fromUtf8(s, qsizetype(n)));
            break;
        }
        return 0;
    }
};

// ---------------------------------------------------------------------------
// Delta to markdown.

struct Line {
    std::vector<const Op*> runs;
    Attributes attributes;
};

std::vector<Line> splitLines(const EditorDelta& normalized) {
    std::vector<Line> lines;
    Line current;
    bool open = false;
    for (const Op& op : normalized.ops) {
        if (op.isLineEnd()) {
            current.attributes = op.attributes.lineOnly();
            lines.push_back(std::move(current));
            current = Line{};
            open = false;
        } else {
            current.runs.push_back(&op);
            open = true;
        }
    }
    if (open)
        lines.push_back(std::move(current));
    return lines;
}

bool needsEscape(QChar c) {
    switch (c.unicode()) {
    case u'\\':
    case u'`':
    case u'*':
    case u'_':
    case u'{':
    case u'}':
    case u'[':
    case u']':
    case u'(':
    case u')':
    case u'#':
    case u'+':
    case u'-':
    case u'.':
    case u'!':
    case u'>':
    case u'<':
        return true;
    default:
        return false;
    }
}

// "&" that starts a character reference ("&amp;", "&#228;") would be read
// back as the character it names.
bool startsCharacterReference(QStringView text, qsizetype at) {
    auto isAsciiAlnum = [](QChar c) { return c.unicode() < 128 && std::isalnum(int(c.unicode())); };
    auto isAsciiHex = [](QChar c) { return c.unicode() < 128 && std::isxdigit(int(c.unicode())); };
    qsizetype i = at + 1;
    if (i < text.size() && text[i] == u'#') {
        ++i;
        const bool hex = i < text.size() && (text[i] == u'x' || text[i] == u'X');
        if (hex)
            ++i;
        const qsizetype digits = i;
        while (i < text.size() && (hex ? isAsciiHex(text[i]) : (text[i] >= u'0' && text[i] <= u'9')))
            ++i;
        return i > digits && i < text.size() && text[i] == u';';
    }
    const qsizetype start = i;
    while (i < text.size() && isAsciiAlnum(text[i]))
        ++i;
    return i > start && i < text.size() && text[i] == u';';
}

void appendEscaped(QString& out, QStringView text) {
    qsizetype copied = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (needsEscape(c) || (c == u'&' && startsCharacterReference(text, i))) {
            out += text.mid(copied, i - copied);
            out += QLatin1Char('\\');
            copied = i;
        }
    }
    out += text.mid(copied);
}

// A link target as written between the parentheses. One with blanks, line
// breaks or unbalanced parentheses would end the link early when read back,
// so it goes between angle brackets.
QString linkDestination(const QString& target) {
    int depth = 0;
    bool plain = true;
    for (QChar c : target) {
        if (c == u'(')
            ++depth;
        else if (c == u')' && --depth < 0)
            plain = false;
        else if (c.isSpace() || c == u'<' || c == u'>' || c.unicode() < 0x20)
            plain = false;
    }
    if (plain && depth == 0)
        return target;
    QString out = QStringLiteral("<");
    for (QChar c : target) {
        if (c == u'<' || c == u'>' || c == u'\\')
            out += QLatin1Char('\\');
        if (c == u'\n' || c == u'\r') {
            out += QStringLiteral("%0A");
            continue;
        }
        out += c;
    }
    out += QLatin1Char('>');
    return out;
}

// A code span's fence: one backtick more than the longest run inside it, so
// backticks in the code cannot close the span; blanks pad code that starts or
// ends with a backtick.
QString codeSpan(const QString& code) {
    int longest = 0, run = 0;
    for (QChar c : code) {
        run = (c == u'`') ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    const QString fence(longest + 1, QLatin1Char('`'));
    const bool pad = code.startsWith(QLatin1Char('`')) || code.endsWith(QLatin1Char('`'));
    return fence + (pad ? QStringLiteral(" ") : QString()) + code + (pad ? QStringLiteral(" ") : QString()) +
           fence;
}

enum InlineMark { markLink, markBold, markItalic, markStrike, markCode, markCount };

bool hasMark(const Attributes& a, InlineMark m) {
    switch (m) {
    case markLink:
        return !a.link.isEmpty();
    case markBold:
        return a.bold;
    case markItalic:
        return a.italic;
    case markStrike:
        return a.strike;
    case markCode:
        return a.code;
    default:
        return false;
    }
}

struct InlineRun {
    const Op* op; // the embed, or null for text
    QString text;
    Attributes attributes;
};

// Emphasis markers only work against non-blank text: blanks at the edge of a
// bold, italic or struck stretch move out of it (they take the neighbour's
// emphasis), so "**word **" is never written.
std::vector<InlineRun> inlineRuns(const std::vector<const Op*>& ops) {
    std::vector<InlineRun> runs;
    for (const Op* op : ops) {
        if (op->kind == Op::Kind::text)
            runs.push_back({nullptr, op->text, op->attributes.inlineOnly()});
        else
            runs.push_back({op, QString(), op->attributes.inlineOnly()});
    }
    std::vector<InlineRun> out;
    for (size_t i = 0; i < runs.size(); ++i) {
        InlineRun& r = runs[i];
        const bool emphasised = r.attributes.bold || r.attributes.italic || r.attributes.strike;
        if (r.op || r.attributes.code || !emphasised) {
            out.push_back(r);
            continue;
        }
        qsizetype b = 0, e = r.text.size();
        while (b < e && r.text[b].isSpace())
            ++b;
        while (e > b && r.text[e - 1].isSpace())
            --e;
        auto edgeAttributes = [&r](const InlineRun* neighbour) {
            Attributes a = r.attributes;
            const Attributes none;
            const Attributes& n = neighbour ? neighbour->attributes : none;
            a.bold = a.bold && n.bold;
            a.italic = a.italic && n.italic;
            a.strike = a.strike && n.strike;
            return a;
        };
        if (b == e) { // blanks only: they join the stretch only when both sides share it
            Attributes a = edgeAttributes(i > 0 ? &runs[i - 1] : nullptr);
            const Attributes after = edgeAttributes(i + 1 < runs.size() ? &runs[i + 1] : nullptr);
            a.bold = a.bold && after.bold;
            a.italic = a.italic && after.italic;
            a.strike = a.strike && after.strike;
            out.push_back({nullptr, r.text, a});
            continue;
        }
        if (b > 0)
            out.push_back({nullptr, r.text.left(b), edgeAttributes(i > 0 ? &runs[i - 1] : nullptr)});
        out.push_back({nullptr, r.text.mid(b, e - b), r.attributes});
        if (e < r.text.size())
            out.push_back(
                {nullptr, r.text.mid(e), edgeAttributes(i + 1 < runs.size() ? &runs[i + 1] : nullptr)});
    }
    return out;
}

QString inlineMarkdown(const std::vector<const Op*>& ops) {
    const std::vector<InlineRun> runs = inlineRuns(ops);
    QString out;
    std::vector<InlineMark> open; // outermost first
    QString openLink;
    QString code; // text of the open code span
    bool codeOpen = false;

    auto closeTop = [&]() {
        const InlineMark m = open.back();
        open.pop_back();
        switch (m) {
        case markLink:
            out += QStringLiteral("](") + linkDestination(openLink) + QLatin1Char(')');
            break;
        case markBold:
            out += QStringLiteral("**");
            break;
        case markItalic:
            out += QLatin1Char('_');
            break;
        case markStrike:
            out += QStringLiteral("~~");
            break;
        case markCode:
            out += codeSpan(code);
            code.clear();
            codeOpen = false;
            break;
        default:
            break;
        }
    };

    for (size_t i = 0; i <= runs.size(); ++i) {
        const InlineRun* run = i < runs.size() ? &runs[i] : nullptr;
        // Close every mark the next run does not continue, and all marks
        // opened inside it.
        size_t keep = open.size();
        for (size_t k = 0; k < open.size(); ++k) {
            const InlineMark m = open[k];
            const bool continues =
                run && hasMark(run->attributes, m) && (m != markLink || run->attributes.link == openLink);
            if (!continues) {
                keep = k;
                break;
            }
        }
        while (open.size() > keep)
            closeTop();
        if (!run)
            break;
        for (int m = 0; m < markCount; ++m) {
            const InlineMark mark = InlineMark(m);
            if (!hasMark(run->attributes, mark) || std::find(open.begin(), open.end(), mark) != open.end())
                continue;
            open.push_back(mark);
            switch (mark) {
            case markLink:
                out += QLatin1Char('[');
                openLink = run->attributes.link;
                break;
            case markBold:
                out += QStringLiteral("**");
                break;
            case markItalic:
                out += QLatin1Char('_');
                break;
            case markStrike:
                out += QStringLiteral("~~");
                break;
            case markCode:
                codeOpen = true;
                break;
            default:
                break;
            }
        }
        QString piece;
        if (run->op && run->op->kind == Op::Kind::image)
            piece = QStringLiteral("![](") + linkDestination(run->op->source) + QLatin1Char(')');
        else if (run->op && run->op->kind == Op::Kind::divider)
            piece = QStringLiteral("- - -");
        if (codeOpen)
            code += run->op ? piece : run->text;
        else if (run->op)
            out += piece;
        else
            appendEscaped(out, run->text);
    }
    return out;
}

// What the next read would take differently is written as it will be read:
// blanks at the start of a line are dropped (markdown ignores them, and four
// of them would turn the line into code), and a line that starts with three
// tildes gets its first one escaped, as it would open a code fence and
// swallow the rest of the body.
QString lineMarkdown(const std::vector<const Op*>& runs) {
    QString text = inlineMarkdown(runs);
    qsizetype lead = 0;
    while (lead < text.size() && (text[lead] == u' ' || text[lead] == u'\t'))
        ++lead;
    if (lead > 0)
        text.remove(0, lead);
    if (text.startsWith(QLatin1String("~~~")))
        text.prepend(QLatin1Char('\\'));
    return text;
}

QString rawLineText(const Line& line) {
    QString out;
    for (const Op* op : line.runs) {
        if (op->kind == Op::Kind::text)
            out += op->text;
        else if (op->kind == Op::Kind::image)
            out += QStringLiteral("![](") + op->source + QLatin1Char(')');
        else
            out += QStringLiteral("- - -");
    }
    return out;
}

enum class LineKind { paragraph, code, heading, list, quote };

LineKind kindOf(const Attributes& a) {
    if (a.codeBlock)
        return LineKind::code;
    if (a.header > 0)
        return LineKind::heading;
    if (a.list != ListKind::none)
        return LineKind::list;
    if (a.blockquote)
        return LineKind::quote;
    return LineKind::paragraph;
}

QString writeMarkdown(const EditorDelta& document) {
    const EditorDelta normalized = document.normalized(); // the lines point into it
    const std::vector<Line> lines = splitLines(normalized);
    QString out;
    out.reserve(qsizetype(lines.size()) * 48);
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const Attributes& a = line.attributes;
        const LineKind kind = kindOf(a);
        const LineKind next = i + 1 < lines.size() ? kindOf(lines[i + 1].attributes) : LineKind::paragraph;
        switch (kind) {
        case LineKind::code: {
            // One fence around the run of code lines of one language.
            size_t end = i;
            while (end + 1 < lines.size() && kindOf(lines[end + 1].attributes) == LineKind::code &&
                   lines[end + 1].attributes.codeBlockLanguage == a.codeBlockLanguage)
                ++end;
            QStringList code;
            int longest = 0;
            for (size_t k = i; k <= end; ++k) {
                code << rawLineText(lines[k]);
                int run = 0;
                for (QChar c : code.back()) {
                    if (c != u'`')
                        break;
                    ++run;
                }
                longest = std::max(longest, run);
            }
            // A code line that starts with three backticks would close a
            // three-backtick fence: the fence grows past it.
            const QString fence(std::max(3, longest + 1), QLatin1Char('`'));
            out += fence + a.codeBlockLanguage + QLatin1Char('\n');
            for (const QString& c : code)
                out += c + QLatin1Char('\n');
            out += fence + QLatin1Char('\n');
            i = end;
            break;
        }
        case LineKind::heading:
            out += QString(a.header, QLatin1Char('#')) + QLatin1Char(' ') + lineMarkdown(line.runs) +
                   QLatin1Char('\n');
            break;
        case LineKind::list: {
            out += QString(4 * std::max(0, a.indent), QLatin1Char(' '));
            switch (a.list) {
            case ListKind::bullet:
                out += QStringLiteral("- ");
                break;
            case ListKind::checked:
                out += QStringLiteral("- [x] ");
                break;
            case ListKind::unchecked:
                out += QStringLiteral("- [ ] ");
                break;
            default: {
                // 1 plus the numbered lines of this indent above, back to the
                // first line that is no list line or is less indented; deeper
                // lines are passed over.
                int number = 1;
                for (size_t k = i; k-- > 0;) {
                    const Attributes& above = lines[k].attributes;
                    if (kindOf(above) != LineKind::list || above.indent < a.indent)
                        break;
                    if (above.indent == a.indent && above.list == ListKind::ordered)
                        ++number;
                }
                out += QString::number(number) + QStringLiteral(". ");
                break;
            }
            }
            out += lineMarkdown(line.runs);
            out += next == LineKind::list ? QStringLiteral("\n") : QStringLiteral("\n\n");
            break;
        }
        case LineKind::quote: {
            // An empty quote line would end the quote's paragraph and vanish
            // on the next read: it holds the placeholder.
            const QString quoted = lineMarkdown(line.runs);
            out += QStringLiteral("> ") +
                   (quoted.isEmpty() ? QString(EntryMarkdownConverter::kEmptyParagraph) : quoted) +
                   QLatin1Char('\n');
        }
            // A paragraph right under a quote would be read as more of the
            // quote; a blank line ends the quote first.
            if (next == LineKind::paragraph && i + 1 < lines.size())
                out += QLatin1Char('\n');
            break;
        case LineKind::paragraph:
            // An empty line after a paragraph gives four line feeds, which
            // the placeholder pass keeps as a paragraph. At the very top or
            // under a heading, quote or list line (one line feed) there would
            // be fewer and the next read would drop the line: it is written
            // as the placeholder paragraph itself.
            if (line.runs.empty() && i + 1 < lines.size() &&
                (out.isEmpty() || !out.endsWith(QLatin1String("\n\n")))) {
                out += EntryMarkdownConverter::kEmptyParagraph;
                out += QStringLiteral("\n\n");
                break;
            }
            out += lineMarkdown(line.runs) + QStringLiteral("\n\n");
            break;
        }
    }
    return out;
}

} // namespace entry_markdown_detail

// ---------------------------------------------------------------------------

EditorDelta EntryMarkdownConverter::markdownToDelta(const QString& markdown) {
    return entry_markdown_detail::DeltaReader().read(markdown);
}

QString EntryMarkdownConverter::deltaToMarkdown(const EditorDelta& document) {
    return entry_markdown_detail::writeMarkdown(document);
}

EditorDelta EntryMarkdownConverter::documentFromMarkdown(const QString& markdown) {
    if (markdown.isEmpty())
        return EditorDelta::emptyDocument();
    const QString editorMarkdown = todoBlocksToEditorMarkdown(preserveEmptyParagraphsForMarkdown(markdown));
    EditorDelta delta = indentTasksUnderTodoHeadings(markdownToDelta(editorMarkdown));
    // Blanks and line breaks alone give nothing to show.
    if (delta.ops.empty())
        return EditorDelta::emptyDocument();
    return delta;
}

QString EntryMarkdownConverter::markdownFromDocument(const EditorDelta& document) {
    return restorePriorityMarks(
        editorMarkdownToTodoBlocks(preserveEmptyParagraphsForMarkdown(deltaToMarkdown(document))));
}

QString EntryMarkdownConverter::preserveEmptyParagraphsForMarkdown(const QString& text) {
    if (!text.contains(QStringLiteral("\n\n\n\n")))
        return text;
    // Replacing the first four line feeds of a run by LF LF U+200B LF LF
    // leaves the placeholder's two line feeds in front of the rest of the
    // run, so each step takes two line feeds off a run of four or more.
    QString out;
    out.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'\n') {
            out += text[i++];
            continue;
        }
        qsizetype run = 0;
        while (i < text.size() && text[i] == u'\n')
            ++run, ++i;
        while (run >= 4) {
            out += QStringLiteral("\n\n");
            out += kEmptyParagraph;
            run -= 2;
        }
        out += QString(run, QLatin1Char('\n'));
    }
    return out;
}

QString EntryMarkdownConverter::todoBlocksToEditorMarkdown(const QString& text) {
    if (!text.contains(QStringLiteral("- [")))
        return text;
    QStringList lines = text.split(QLatin1Char('\n'));
    entry_markdown_detail::CodeFences fences;
    for (QString& line : lines) {
        if (fences.isCode(line))
            continue;
        const auto task = entry_markdown_detail::matchTaskLine(line);
        if (!task)
            continue;
        QStringView rest = entry_markdown_detail::trimmedPattern(task->text);
        bool priority = false;
        if (rest.startsWith(u"! ")) {
            rest = entry_markdown_detail::trimmedStartPattern(rest.mid(2));
            priority = true;
        }
        if (!rest.startsWith(u'#'))
            continue;
        qsizetype h = 0;
        while (h < rest.size() && rest[h] == u'#')
            ++h;
        const QStringView title = entry_markdown_detail::trimmedStartPattern(rest.mid(h));
        const bool done = task->state == u'x' || task->state == u'X';
        QString heading = QStringLiteral("## ");
        heading += done ? kDoneTaskMarker : kOpenTaskMarker;
        if (priority)
            heading += QStringLiteral("! ");
        heading += title;
        line = heading;
    }
    return lines.join(QLatin1Char('\n'));
}

EditorDelta EntryMarkdownConverter::indentTasksUnderTodoHeadings(const EditorDelta& delta) {
    EditorDelta out;
    out.ops.reserve(delta.ops.size());
    std::vector<EditorDelta::Op> held;
    QString lineText;
    bool inTaskBlock = false;

    auto lineEnd = [&](EditorDelta::Attributes attributes) {
        if (attributes.header > 0) {
            inTaskBlock = entry_markdown_detail::containsTaskMarker(lineText);
        } else if (inTaskBlock && attributes.list != EditorDelta::ListKind::none) {
            // Every list line of the block moves one level under its heading,
            // nested ones included, so the nesting the to-do list shows is
            // the nesting the editor shows; saving takes the level off again.
            attributes.indent = std::max(0, attributes.indent) + 1;
        }
        for (EditorDelta::Op& op : held)
            if (op.kind != EditorDelta::Op::Kind::text || !op.text.isEmpty())
                out.ops.push_back(std::move(op));
        held.clear();
        out.ops.push_back(EditorDelta::Op::lineEnd(std::move(attributes)));
        lineText.clear();
    };

    for (const EditorDelta::Op& op : delta.ops) {
        if (op.isLineEnd()) {
            lineEnd(op.attributes);
        } else if (op.kind == EditorDelta::Op::Kind::text && op.text.contains(QLatin1Char('\n'))) {
            const QStringList parts = op.text.split(QLatin1Char('\n'));
            for (qsizetype p = 0; p < parts.size(); ++p) {
                if (!parts[p].isEmpty()) {
                    held.push_back(EditorDelta::Op::insert(parts[p]));
                    lineText += parts[p];
                }
                if (p + 1 < parts.size())
                    lineEnd(p == 0 ? op.attributes : EditorDelta::Attributes{});
            }
        } else {
            held.push_back(op);
            if (op.kind == EditorDelta::Op::Kind::text)
                lineText += op.text;
        }
    }
    for (EditorDelta::Op& op : held)
        if (op.kind != EditorDelta::Op::Kind::text || !op.text.isEmpty())
            out.ops.push_back(std::move(op));
    return out;
}

QString EntryMarkdownConverter::editorMarkdownToTodoBlocks(const QString& text) {
    if (!entry_markdown_detail::containsTaskMarker(text))
        return text;
    // One pass over the lines, copying each into the result.
    QString out;
    out.reserve(text.size());
    bool inTaskBlock = false;
    entry_markdown_detail::CodeFences fences;
    // The level of the list line above in the task block; -1 under the
    // heading or any other line.
    qsizetype levelAbove = -1;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype lf = text.indexOf(QLatin1Char('\n'), pos);
        const QStringView line = QStringView(text).mid(pos, lf < 0 ? -1 : lf - pos);
        const qsizetype indent = entry_markdown_detail::listLineIndent(line);
        if (fences.isCode(line)) {
            out += line;
            levelAbove = -1;
        } else if (entry_markdown_detail::atxHeadingPrefixLength(line) > 0) {
            if (entry_markdown_detail::containsTaskMarker(line)) {
                out += restoreTodoHeading(line.toString());
                inTaskBlock = true;
            } else {
                out += line;
                inTaskBlock = false;
            }
            levelAbove = -1;
        } else if (inTaskBlock && indent >= 0) {
            // Takes back the level every list line got under its heading. A
            // line is never more than one level below the one above it (the
            // heading counting as none): stored deeper, it would be read as
            // code under the heading, not as a list.
            const qsizetype level = std::min(indent >= 4 ? indent / 4 - 1 : 0, levelAbove + 1);
            out += QString(4 * level, QLatin1Char(' '));
            out += line.mid(indent);
            levelAbove = level;
        } else {
            out += line;
            levelAbove = -1;
        }
        if (lf < 0)
            break;
        out += QLatin1Char('\n');
        pos = lf + 1;
    }
    return out;
}

QString EntryMarkdownConverter::restoreTodoHeading(const QString& line) {
    const bool done = line.contains(kDoneTaskMarker);
    QString rest = line.mid(entry_markdown_detail::atxHeadingPrefixLength(line));
    rest.remove(kOpenTaskMarker);
    rest.remove(kDoneTaskMarker);
    bool priority = false;
    if (rest.startsWith(QLatin1String("\\! "))) {
        rest.remove(0, 3);
        priority = true;
    } else if (rest.startsWith(QLatin1String("! "))) {
        rest.remove(0, 2);
        priority = true;
    }
    const QString title = entry_markdown_detail::trimmedPattern(rest).toString();
    QString out = done ? QStringLiteral("- [x] ") : QStringLiteral("- [ ] ");
    if (priority)
        out += QStringLiteral("! ");
    out += title.isEmpty() ? QStringLiteral("#") : QStringLiteral("# ") + title;
    return out;
}

QString EntryMarkdownConverter::restorePriorityMarks(const QString& text) {
    const QLatin1String escapedMark("\\! ");
    qsizetype hit = text.indexOf(escapedMark);
    if (hit < 0)
        return text;
    // Only the escaped marks that directly follow a checkbox at the start of
    // their line ("- [ ] " at any indentation) lose their backslash.
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (; hit >= 0; hit = text.indexOf(escapedMark, hit + 3)) {
        const qsizetype lineStart = hit == 0 ? 0 : text.lastIndexOf(QLatin1Char('\n'), hit - 1) + 1;
        qsizetype i = lineStart;
        while (i < hit && entry_markdown_detail::isPatternSpace(text[i]))
            ++i;
        if (hit - i != 6 || text[i] != u'-' || text[i + 1] != u' ' || text[i + 2] != u'[')
            continue;
        const QChar state = text[i + 3];
        if ((state != u' ' && state != u'x' && state != u'X') || text[i + 4] != u']' || text[i + 5] != u' ')
            continue;
        out += QStringView(text).mid(copied, hit - copied);
        copied = hit + 1; // drop the backslash
    }
    out += QStringView(text).mid(copied);
    return out;
}

} // namespace velkaris
