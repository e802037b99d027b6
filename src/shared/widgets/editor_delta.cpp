/*
 * Builds the editor's insert operations, normalizes them and prints them for reading. A line end
 * is a text op of exactly one line feed, a shape that normalization and the empty test both rely
 * on. Normalizing works on a copy: it splits text at line feeds, drops empty runs and joins
 * neighbours with equal attributes. The empty test looks at that copy rather than at the raw ops.
 */
#include "shared/widgets/editor_delta.h"

namespace velkaris {

// Together with lineOnly() this splits the attributes into two groups, copied field by field. A
// new field must be added to one of them, or it is lost where the groups are separated.
EditorDelta::Attributes EditorDelta::Attributes::inlineOnly() const {
    Attributes a;
    a.bold = bold;
    a.italic = italic;
    a.strike = strike;
    a.code = code;
    a.link = link;
    return a;
}

EditorDelta::Attributes EditorDelta::Attributes::lineOnly() const {
    Attributes a;
    a.header = header;
    a.list = list;
    a.indent = indent;
    a.blockquote = blockquote;
    a.codeBlock = codeBlock;
    a.codeBlockLanguage = codeBlockLanguage;
    return a;
}

EditorDelta::Op EditorDelta::Op::insert(QString text, Attributes attributes) {
    Op op;
    op.kind = Kind::text;
    op.text = std::move(text);
    op.attributes = std::move(attributes);
    return op;
}

EditorDelta::Op EditorDelta::Op::insert(QString text) {
    return insert(std::move(text), Attributes{});
}

EditorDelta::Op EditorDelta::Op::lineEnd() {
    return insert(QStringLiteral("\n"), Attributes{});
}

EditorDelta::Op EditorDelta::Op::lineEnd(Attributes attributes) {
    return insert(QStringLiteral("\n"), std::move(attributes));
}

EditorDelta::Op EditorDelta::Op::image(QString source) {
    return image(std::move(source), Attributes{});
}

EditorDelta::Op EditorDelta::Op::image(QString source, Attributes attributes) {
    Op op;
    op.kind = Kind::image;
    op.source = std::move(source);
    op.attributes = std::move(attributes);
    return op;
}

EditorDelta::Op EditorDelta::Op::divider() {
    Op op;
    op.kind = Kind::divider;
    return op;
}

EditorDelta EditorDelta::emptyDocument() {
    EditorDelta d;
    d.ops.push_back(Op::lineEnd());
    return d;
}

// Empty runs vanish in the normalized copy, so a delta of one empty run counts as empty, like one
// without ops. An empty heading line does not, since its line feed has attributes.
bool EditorDelta::isEmptyDocument() const {
    const EditorDelta n = normalized();
    return n.ops.empty() ||
           (n.ops.size() == 1 && n.ops.front().isLineEnd() && n.ops.front().attributes.isEmpty());
}

EditorDelta EditorDelta::normalized() const {
    EditorDelta out;
    out.ops.reserve(ops.size());
    auto appendText = [&out](const QString& text, const Attributes& attributes) {
        if (text.isEmpty())
            return;
        if (!out.ops.empty()) {
            Op& last = out.ops.back();
            // A line feed must stay a run of its own, so text is not joined onto one.
            if (last.kind == Op::Kind::text && !last.isLineEnd() && last.attributes == attributes) {
                last.text += text;
                return;
            }
        }
        out.ops.push_back(Op::insert(text, attributes));
    };
    for (const Op& op : ops) {
        if (op.kind != Op::Kind::text) {
            out.ops.push_back(op);
            continue;
        }
        qsizetype start = 0;
        // The bound includes the end of the text. For "ab\ncd" the first round gives "ab" and a
        // line feed, the second gives "cd". For "ab\n" the last round starts at 3 and passes on an
        // empty piece, which appendText drops.
        while (start <= op.text.size()) {
            const qsizetype lf = op.text.indexOf(QLatin1Char('\n'), start);
            if (lf < 0) {
                appendText(op.text.mid(start), op.attributes);
                break;
            }
            appendText(op.text.mid(start, lf - start), op.attributes.inlineOnly());
            out.ops.push_back(Op::lineEnd(op.attributes));
            start = lf + 1;
        }
    }
    return out;
}

QString EditorDelta::debugString() const {
    auto describe = [](const Attributes& a) {
        QStringList parts;
        if (a.bold)
            parts << QStringLiteral("bold");
        if (a.italic)
            parts << QStringLiteral("italic");
        if (a.strike)
            parts << QStringLiteral("strike");
        if (a.code)
            parts << QStringLiteral("code");
        if (!a.link.isEmpty())
            parts << QStringLiteral("link=") + a.link;
        if (a.header)
            parts << QStringLiteral("header=%1").arg(a.header);
        // Indexed by the ListKind value, so the order must follow the enum; the first entry just
        // keeps the positions aligned.
        static const char* const kListNames[] = {"", "bullet", "ordered", "checked", "unchecked"};
        if (a.list != ListKind::none)
            parts << QStringLiteral("list=") + QLatin1String(kListNames[int(a.list)]);
        if (a.indent)
            parts << QStringLiteral("indent=%1").arg(a.indent);
        if (a.blockquote)
            parts << QStringLiteral("blockquote");
        if (a.codeBlock)
            parts << QStringLiteral("code-block=") + a.codeBlockLanguage;
        return parts.isEmpty() ? QString()
                               : QStringLiteral(" {") + parts.join(QLatin1Char(' ')) + QLatin1Char('}');
    };
    QString out;
    for (const Op& op : ops) {
        switch (op.kind) {
        case Op::Kind::text: {
            QString shown = op.text;
            // Line feeds are escaped to keep one op on one line, and invisible characters are
            // spelled out so that a difference in them shows. A level 2 heading's line end prints
            // as "\n" {header=2}.
            shown.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            shown.replace(QChar(0x2060), QStringLiteral("<2060>"));
            shown.replace(QChar(0x2063), QStringLiteral("<2063>"));
            shown.replace(QChar(0x200B), QStringLiteral("<200B>"));
            out += QLatin1Char('"') + shown + QLatin1Char('"');
            break;
        }
        case Op::Kind::image:
            out += QStringLiteral("[image ") + op.source + QLatin1Char(']');
            break;
        case Op::Kind::divider:
            out += QStringLiteral("[divider]");
            break;
        }
        out += describe(op.attributes) + QLatin1Char('\n');
    }
    return out;
}

} // namespace velkaris
