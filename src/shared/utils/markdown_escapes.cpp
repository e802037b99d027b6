#include "shared/utils/markdown_escapes.h"

namespace velkaris {

namespace markdown_escapes_detail {

bool isAsciiPunctuation(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x21 && u <= 0x2F) || (u >= 0x3A && u <= 0x40) || (u >= 0x5B && u <= 0x60) ||
           (u >= 0x7B && u <= 0x7E);
}

qsizetype runLength(QStringView text, qsizetype at, QChar c) {
    qsizetype n = 0;
    while (at + n < text.size() && text[at + n] == c)
        ++n;
    return n;
}

// A fence line: up to three blanks, then three or more backticks or tildes.
// Gives the fence character and its length, or a length of 0.
std::pair<QChar, qsizetype> fenceOf(QStringView line) {
    qsizetype i = 0;
    while (i < line.size() && i < 3 && line[i] == u' ')
        ++i;
    if (i >= line.size() || (line[i] != u'`' && line[i] != u'~'))
        return {QChar(), 0};
    const qsizetype n = runLength(line, i, line[i]);
    if (n < 3)
        return {QChar(), 0};
    // An info string after backticks holds no backtick.
    if (line[i] == u'`' && line.mid(i + n).contains(u'`'))
        return {QChar(), 0};
    return {line[i], n};
}

bool closesFence(QStringView line, QChar fence, qsizetype length) {
    const auto [c, n] = fenceOf(line);
    if (c != fence || n < length)
        return false;
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ')
        ++i;
    for (qsizetype k = i + n; k < line.size(); ++k)
        if (line[k] != u' ' && line[k] != u'\t')
            return false;
    return true;
}

// One line outside code blocks: escapes taken back, code spans (a run of
// backticks up to the next run of the same length on the line) kept whole.
void appendUnescapedLine(QString& out, QStringView line) {
    qsizetype i = 0;
    while (i < line.size()) {
        const QChar c = line[i];
        if (c == u'\\' && i + 1 < line.size() && isAsciiPunctuation(line[i + 1])) {
            out += line[i + 1];
            i += 2;
            continue;
        }
        if (c == u'`') {
            const qsizetype open = runLength(line, i, c);
            qsizetype close = i + open;
            for (;;) {
                close = line.indexOf(u'`', close);
                if (close < 0)
                    break;
                const qsizetype n = runLength(line, close, c);
                if (n == open)
                    break;
                close += n;
            }
            if (close < 0) {
                // No closing run: the backticks are plain text.
                out += line.mid(i, open);
                i += open;
                continue;
            }
            out += line.mid(i, close + open - i);
            i = close + open;
            continue;
        }
        out += c;
        ++i;
    }
}

} // namespace markdown_escapes_detail

QString MarkdownEscapes::unescape(const QString& markdown) {
    namespace d = markdown_escapes_detail;
    if (!markdown.contains(QLatin1Char('\\')))
        return markdown;
    QString out;
    out.reserve(markdown.size());
    QChar fence;
    qsizetype fenceLength = 0;
    qsizetype pos = 0;
    const QStringView text(markdown);
    for (;;) {
        const qsizetype lf = text.indexOf(u'\n', pos);
        const QStringView line = text.mid(pos, lf < 0 ? -1 : lf - pos);
        if (fenceLength > 0) {
            out += line;
            if (d::closesFence(line, fence, fenceLength))
                fenceLength = 0;
        } else if (const auto [c, n] = d::fenceOf(line); n > 0) {
            out += line;
            fence = c;
            fenceLength = n;
        } else {
            d::appendUnescapedLine(out, line);
        }
        if (lf < 0)
            break;
        out += QLatin1Char('\n');
        pos = lf + 1;
    }
    return out;
}

} // namespace velkaris
