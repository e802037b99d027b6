/*
 * Turns one framed response into typed results through a cursor that walks its lines and literals
 * as a single stream. Simple responses are read word by word on one line, while a FETCH list goes
 * through a recursive value reader. A response of another shape gives none, so a caller can try a
 * different reader on it; once a FETCH is recognised, a list that cannot be read throws
 * ImapConnectionException instead. No state is kept between calls, and the cursor holds a
 * reference to the response, which must outlive it.
 */
#include "features/email/data/imap_response_parser.h"

#include "features/email/data/imap_exception.h"
#include "features/email/data/imap_response_reader.h"

#include <vector>

namespace velkaris {

namespace imap_parser_detail {

// The outermost list is depth 0, so a value at depth 64 is still read and one at 65 fails. The
// bound keeps a deeply nested response from exhausting the stack, as value() calls itself for each
// level.
constexpr int kMaxDepth = 64;

struct ImapValue {
    enum class Kind { atom, string, nil, list };
    Kind kind = Kind::atom;
    // Atom text or string content; none for a literal that was dropped.
    std::optional<QByteArray> text;
    std::vector<ImapValue> items;
};

[[noreturn]] void malformed() { throw ImapConnectionException(QStringLiteral("Malformed IMAP response")); }

// Walks the lines and literals of one response as one stream of values.
class ImapValueCursor {
public:
    explicit ImapValueCursor(const ImapRawResponse& r) : m_r(r) {}

    void skipSpaces() {
        const QByteArray& l = line();
        while (m_pos < l.size() && l.at(m_pos) == ' ')
            ++m_pos;
    }
    bool atLineEnd() const { return m_pos >= line().size(); }
    char peek() const { return atLineEnd() ? '\0' : line().at(m_pos); }
    // The word up to the next blank (tags, numbers, keywords).
    QByteArray word() {
        skipSpaces();
        const QByteArray& l = line();
        const qsizetype start = m_pos;
        while (m_pos < l.size() && l.at(m_pos) != ' ')
            ++m_pos;
        return l.mid(start, m_pos - start);
    }
    QByteArray restOfLine() {
        skipSpaces();
        return line().mid(m_pos);
    }

    ImapValue value(int depth) {
        if (depth > kMaxDepth) malformed();
        skipSpaces();
        if (atLineEnd()) malformed();
        const char c = peek();
        ImapValue v;
        if (c == '(') {
            ++m_pos;
            v.kind = ImapValue::Kind::list;
            for (;;) {
                skipSpaces();
                if (atLineEnd()) malformed();
                if (peek() == ')') {
                    ++m_pos;
                    return v;
                }
                v.items.push_back(value(depth + 1));
            }
        }
        if (c == '"') return quoted();
        if (c == '{') return literal();
        return atom();
    }

private:
    const QByteArray& line() const { return m_r.lines[m_line]; }

    // The closing quote must be on the same line. A backslash makes the next byte plain content,
    // so "a\"b" gives a"b instead of ending at the second quote.
    ImapValue quoted() {
        const QByteArray& l = line();
        ++m_pos;
        QByteArray out;
        while (m_pos < l.size()) {
            const char c = l.at(m_pos++);
            if (c == '"') {
                ImapValue v;
                v.kind = ImapValue::Kind::string;
                v.text = out;
                return v;
            }
            if (c == '\\') {
                if (m_pos >= l.size()) malformed();
                out.append(l.at(m_pos++));
            } else {
                out.append(c);
            }
        }
        malformed();
    }

    ImapValue literal() {
        // The announcement ends this line; the literal and the next line follow.
        if (!ImapResponseReader::literalSizeAtEnd(QByteArrayView(line()).sliced(m_pos)) ||
            m_line >= m_r.literals.size())
            malformed();
        ImapValue v;
        v.kind = ImapValue::Kind::string;
        // Literal i follows line i, so the line index picks the literal; a dropped one is copied
        // as none. Moving on stays in bounds because a complete response has one line more than it
        // has literals.
        v.text = m_r.literals[m_line];
        ++m_line;
        m_pos = 0;
        return v;
    }

    ImapValue atom() {
        const QByteArray& l = line();
        const qsizetype start = m_pos;
        // Counts open square brackets: in BODY[HEADER.FIELDS (FROM)] the blank and the parentheses
        // are inside, so the whole name stays one atom. Without the count the name would end at
        // the blank and its pieces would become list items of their own.
        int brackets = 0;
        while (m_pos < l.size()) {
            const char c = l.at(m_pos);
            if (c == '[') ++brackets;
            if (c == ']' && brackets > 0) --brackets;
            // Sections such as "BODY[HEADER.FIELDS (FROM)]" keep their blanks.
            if (brackets == 0 && (c == ' ' || c == '(' || c == ')')) break;
            ++m_pos;
        }
        if (m_pos == start) malformed();
        ImapValue v;
        v.text = l.mid(start, m_pos - start);
        v.kind = v.text->compare("NIL", Qt::CaseInsensitive) == 0 ? ImapValue::Kind::nil : ImapValue::Kind::atom;
        return v;
    }

    const ImapRawResponse& m_r;
    size_t m_line = 0;
    qsizetype m_pos = 0;
};

bool isNumber(const QByteArray& word) {
    // Eighteen digits fit qint64, whose largest value has nineteen, so toLongLong on an accepted
    // word cannot overflow. Signs are refused as well.
    if (word.isEmpty() || word.size() > 18) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace imap_parser_detail

std::optional<ImapStatus> ImapResponseParser::status(const ImapRawResponse& response) {
    using namespace imap_parser_detail;
    // A continuation such as "+ OK" would otherwise pass as a status with the tag "+".
    if (response.lines.empty() || response.isContinuation()) return std::nullopt;
    ImapValueCursor cursor(response);
    ImapStatus s;
    s.tag = cursor.word();
    s.status = cursor.word().toUpper();
    if (s.tag.isEmpty() ||
        !(s.status == "OK" || s.status == "NO" || s.status == "BAD" || s.status == "BYE" || s.status == "PREAUTH"))
        return std::nullopt;
    QByteArray text = response.lines.size() == 1 ? cursor.restOfLine() : response.lines.front();
    // On a single line, "a1 OK [READ-WRITE] done" gives "done"; without a closing bracket the text
    // stays as it is.
    if (response.lines.size() == 1 && text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close >= 0) text = text.mid(close + 1).trimmed();
    }
    s.text = QString::fromUtf8(text);
    return s;
}

std::optional<QList<qint64>> ImapResponseParser::searchNumbers(const ImapRawResponse& response) {
    using namespace imap_parser_detail;
    if (response.lines.size() != 1) return std::nullopt;
    ImapValueCursor cursor(response);
    if (cursor.word() != "*" || cursor.word().toUpper() != "SEARCH") return std::nullopt;
    QList<qint64> numbers;
    // A bare "* SEARCH" leaves the list empty, which differs from none: the search ran and matched
    // nothing. "* SEARCH 2 5 (MODSEQ 9)" gives 2 and 5.
    for (;;) {
        const QByteArray w = cursor.word();
        if (w.isEmpty()) break;
        // Extensions may append a parenthesised modifier sequence; numbers stop there.
        if (!isNumber(w)) break;
        numbers.append(w.toLongLong());
    }
    return numbers;
}

std::optional<ImapFetchedMessage> ImapResponseParser::fetchedMessage(const ImapRawResponse& response) {
    using namespace imap_parser_detail;
    if (response.lines.empty()) return std::nullopt;
    ImapValueCursor cursor(response);
    if (cursor.word() != "*") return std::nullopt;
    const QByteArray number = cursor.word();
    if (!isNumber(number) || cursor.word().toUpper() != "FETCH") return std::nullopt;
    ImapFetchedMessage fetched;
    fetched.sequence = number.toLongLong();
    const ImapValue list = cursor.value(0);
    if (list.kind != ImapValue::Kind::list) malformed();
    // A string value, NIL as empty, a dropped literal as none.
    auto text = [](const ImapValue& value) -> std::optional<QByteArray> {
        if (value.kind == ImapValue::Kind::nil) return QByteArray();
        if (value.kind != ImapValue::Kind::string) malformed();
        return value.text;
    };
    auto whole = [](const ImapValue& value) -> qint64 {
        if (value.kind != ImapValue::Kind::atom || !value.text || !isNumber(*value.text)) malformed();
        return value.text->toLongLong();
    };
    // Items come as name and value in turn. For (UID 7 FLAGS (\Seen) RFC822.SIZE 2048) the pairs
    // start at 0, 2 and 4; the flags list is one item, so the pairing holds and the unhandled name
    // is passed over. A last name without a value is ignored, and a repeated name overwrites the
    // earlier value.
    for (size_t i = 0; i + 1 < list.items.size(); i += 2) {
        const ImapValue& key = list.items[i];
        if (key.kind != ImapValue::Kind::atom || !key.text) continue;
        const QByteArray name = key.text->toUpper();
        const ImapValue& value = list.items[i + 1];
        if (name == "BODY[]") {
            // Set apart from the value, so that a dropped literal, whose text is none, can still
            // be told from a body that was not sent.
            fetched.bodyPresent = true;
            fetched.body = text(value);
        } else if (name == "BODY[HEADER]") {
            fetched.headerPresent = true;
            fetched.header = text(value);
        } else if (name == "UID") {
            fetched.uid = whole(value);
        } else if (name == "RFC822.SIZE") {
            fetched.size = whole(value);
        }
    }
    return fetched;
}

std::optional<qint64> ImapResponseParser::responseCodeNumber(const ImapRawResponse& response, const QByteArray& name) {
    using namespace imap_parser_detail;
    if (response.lines.size() != 1) return std::nullopt;
    ImapValueCursor cursor(response);
    if (cursor.word() != "*" || cursor.word().toUpper() != "OK") return std::nullopt;
    const QByteArray rest = cursor.restOfLine();
    if (!rest.startsWith('[')) return std::nullopt;
    const qsizetype close = rest.indexOf(']');
    if (close < 0) return std::nullopt;
    // In "[UIDVALIDITY 42] ok" the bracket closes at index 15, so the 14 characters from index 1
    // are "UIDVALIDITY 42", which splits into the two words required. The name is compared with
    // the upper-cased word, so callers must pass it in upper case.
    const QList<QByteArray> words = rest.mid(1, close - 1).split(' ');
    if (words.size() != 2 || words[0].toUpper() != name || !isNumber(words[1])) return std::nullopt;
    return words[1].toLongLong();
}

std::optional<QList<QByteArray>> ImapResponseParser::capabilities(const ImapRawResponse& response) {
    using namespace imap_parser_detail;
    if (response.lines.size() != 1) return std::nullopt;
    ImapValueCursor cursor(response);
    cursor.word(); // the tag
    const QByteArray second = cursor.word().toUpper();
    QByteArray list;
    if (second == "CAPABILITY") {
        list = cursor.restOfLine();
    } else if (second == "OK" || second == "PREAUTH") {
        const QByteArray rest = cursor.restOfLine();
        if (!rest.toUpper().startsWith("[CAPABILITY ")) return std::nullopt;
        const qsizetype close = rest.indexOf(']');
        if (close < 0) return std::nullopt;
        // The prefix "[CAPABILITY " is 12 characters long, so the list runs from index 12 up to
        // the closing bracket.
        list = rest.mid(12, close - 12);
    } else {
        return std::nullopt;
    }
    QList<QByteArray> out;
    for (const QByteArray& word : list.split(' ')) {
        if (!word.isEmpty()) out.append(word.toUpper());
    }
    return out;
}

} // namespace velkaris
