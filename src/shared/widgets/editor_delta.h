#pragma once

// The rich editor's document as plain data: a sequence of insert operations,
// each a text run or an embed (an image or a divider) with its attributes.
// Every line ends in a run of one line feed that carries the attributes of
// that line (heading, list, quote, code block); text runs carry the inline
// ones (bold, italic, strike, code, link). Nothing here knows about widgets.

#include <QString>

#include <vector>

namespace velkaris {

class EditorDelta {
public:
    enum class ListKind { none, bullet, ordered, checked, unchecked };

    struct Attributes {
        // Inline.
        bool bold = false;
        bool italic = false;
        bool strike = false;
        bool code = false;
        QString link; // the target; empty for no link
        // Line.
        int header = 0; // 0 for none, else the heading level
        ListKind list = ListKind::none;
        int indent = 0; // nesting level counted from 1; 0 stands for absent
        bool blockquote = false;
        bool codeBlock = false;
        QString codeBlockLanguage; // the fence language of a code-block line

        bool hasInline() const { return bold || italic || strike || code || !link.isEmpty(); }
        bool hasLine() const {
            return header > 0 || list != ListKind::none || indent > 0 || blockquote || codeBlock;
        }
        bool isEmpty() const { return !hasInline() && !hasLine(); }
        Attributes inlineOnly() const;
        Attributes lineOnly() const;
        bool operator==(const Attributes&) const = default;
    };

    struct Op {
        enum class Kind { text, image, divider };
        Kind kind = Kind::text;
        QString text;   // the run's text; empty for embeds
        QString source; // an image's source
        Attributes attributes;

        // Overloads rather than default arguments: the attributes' own
        // defaults are not usable inside the enclosing class yet.
        static Op insert(QString text);
        static Op insert(QString text, Attributes attributes);
        static Op lineEnd();
        static Op lineEnd(Attributes attributes);
        static Op image(QString source);
        static Op image(QString source, Attributes attributes);
        static Op divider();
        bool isLineEnd() const { return kind == Kind::text && text == QLatin1String("\n"); }
        bool operator==(const Op&) const = default;
    };

    std::vector<Op> ops;

    // The document with one empty line, as a new editor starts.
    static EditorDelta emptyDocument();
    bool isEmptyDocument() const;

    // The same content with each line feed as a run of its own and adjacent
    // text runs of equal attributes joined: two deltas of one document compare
    // equal in this form.
    EditorDelta normalized() const;

    // A readable form for test failures and logs: one op per line.
    QString debugString() const;

    bool operator==(const EditorDelta&) const = default;
};

} // namespace velkaris
