/*
 * Checks JSON text in one forward pass and reports its parts to a handler as they are met. Cursor
 * recognises the single tokens, while read() keeps the grammar: an outer loop takes one value, and
 * an inner loop closes the containers that end after it or moves on to the next element. A stack
 * of open containers tells the inner loop whether a comma leads to a member name or a plain value.
 * The first false, from a token or the handler, ends the read, so events already sent may belong
 * to text that turns out malformed.
 */
#include "shared/utils/json_event_reader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velkaris {

namespace {

// A position in the text that moves forward as tokens match. take() and literal() leave it in
// place on a mismatch, but number() and string() may stop partway, so after their failure the
// position can't be used to try another token.
class Cursor {
public:
    // Holds pointers into the caller's text, which has to outlive the cursor.
    explicit Cursor(std::string_view json) : m_at(json.data()), m_end(json.data() + json.size()) {}

    bool atEnd() const { return m_at == m_end; }
    // Reads without a bounds check, so atEnd() must have been false.
    char peek() const { return *m_at; }

    void skipSpace() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    bool take(char c) {
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    // The length is compared first, so a text cut off as "tru" isn't read past its end. What
    // follows the word isn't looked at: in "truex" the "x" fails later, where read() expects a
    // comma, a closer or the end.
    bool literal(std::string_view word) {
        if (std::size_t(m_end - m_at) < word.size() || std::string_view(m_at, word.size()) != word)
            return false;
        m_at += word.size();
        return true;
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool number() {
        take('-');
        // After a leading zero no more digits are taken. "01" therefore stops before the 1, which
        // read() then refuses as a stray character.
        if (take('0')) {
        } else if (!digits()) {
            return false;
        }
        // A point needs a digit after it, so "1." fails.
        if (take('.') && !digits())
            return false;
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (!take('+'))
                take('-');
            if (!digits())
                return false;
        }
        return true;
    }

    // A string from its opening quote; `out` views the input when the string
    // has no escapes, else `buffer`.
    bool string(std::string_view& out, std::string& buffer) {
        if (!take('"'))
            return false;
        // Start of the run not yet copied to the buffer; it moves only past an escape.
        const char* start = m_at;
        bool escaped = false;
        for (;;) {
            // Plain ASCII runs are the common case.
            while (m_at != m_end && static_cast<unsigned char>(*m_at) >= 0x20 &&
                   static_cast<unsigned char>(*m_at) < 0x80 && *m_at != '"' && *m_at != '\\')
                ++m_at;
            // The text ended before the closing quote.
            if (m_at == m_end)
                return false;
            const auto c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                // Adds the run after the last escape. For a, escape n, b the buffer already holds
                // "a" and a line feed, and "b" joins here.
                if (escaped) {
                    buffer.append(start, m_at);
                    out = buffer;
                } else {
                    out = std::string_view(start, std::size_t(m_at - start));
                }
                ++m_at;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c >= 0x80) {
                // The sequence is checked and stays part of the current run, since start doesn't
                // move.
                if (!utf8Sequence())
                    return false;
                continue;
            }
            // A backslash: what came before is copied, the escape decoded.
            if (!escaped) {
                // Cleared at the first escape only, which drops the previous text but keeps what
                // this one gathers.
                buffer.clear();
                escaped = true;
            }
            buffer.append(start, m_at);
            ++m_at;
            if (!escape(buffer))
                return false;
            start = m_at;
        }
    }

private:
    bool digits() {
        const char* from = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        return m_at != from;
    }

    // One byte after the lead. The bounds are narrowed for the second byte of those leads whose
    // full range would admit forbidden code points.
    bool continuation(unsigned char low = 0x80, unsigned char high = 0xBF) {
        if (m_at == m_end)
            return false;
        const auto c = static_cast<unsigned char>(*m_at);
        if (c < low || c > high)
            return false;
        ++m_at;
        return true;
    }

    // One multi-byte UTF-8 sequence: no overlong forms, no surrogates,
    // nothing beyond U+10FFFF.
    bool utf8Sequence() {
        // The caller has seen a byte of 0x80 or more here, so this read is in bounds.
        const auto lead = static_cast<unsigned char>(*m_at++);
        if (lead >= 0xC2 && lead <= 0xDF)
            return continuation();
        // After E0 a byte below A0 would be an overlong form. Likewise ED stops at 9F to keep out
        // surrogates, F0 starts at 90 against overlong forms, and F4 stops at 8F to end at
        // U+10FFFF.
        if (lead == 0xE0)
            return continuation(0xA0, 0xBF) && continuation();
        if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF)
            return continuation() && continuation();
        if (lead == 0xED)
            return continuation(0x80, 0x9F) && continuation();
        if (lead == 0xF0)
            return continuation(0x90, 0xBF) && continuation() && continuation();
        if (lead >= 0xF1 && lead <= 0xF3)
            return continuation() && continuation() && continuation();
        if (lead == 0xF4)
            return continuation(0x80, 0x8F) && continuation() && continuation();
        // Reached by stray continuation bytes and by the leads C0, C1 and F5 to FF.
        return false;
    }

    // Four hex digits of either case, most significant first: "00e9" gives 0xE9.
    bool hex4(std::uint32_t& unit) {
        if (m_end - m_at < 4)
            return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_at++;
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= std::uint32_t(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= std::uint32_t(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= std::uint32_t(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // The escape after a backslash, appended to `out` as UTF-8.
    bool escape(std::string& out) {
        if (m_at == m_end)
            return false;
        switch (*m_at++) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return false;
        }
        std::uint32_t code = 0;
        if (!hex4(code))
            return false;
        // A low surrogate can't come first; the second half of a pair is consumed below together
        // with its high half.
        if (code >= 0xDC00 && code <= 0xDFFF)
            return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (!take('\\') || !take('u') || !hex4(low) || low < 0xDC00 || low > 0xDFFF)
                return false;
            // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        // The shortest UTF-8 form for the code point: 0xE9 takes two bytes, 0xC0 | 3 = C3 and 0x80
        // | 0x29 = A9.
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
        return true;
    }

    const char* m_at;
    const char* m_end;
};

} // namespace

bool JsonEventReader::read(std::string_view json, Handler& handler) {
    // A byte order mark before the text is passed over, as the document
    // parser does.
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (json.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        json.remove_prefix(kByteOrderMark.size());
    Cursor in(json);
    // Open containers, innermost last: true for an object.
    std::vector<bool> open;
    // Shared by names and texts and gone when the read returns, so a handler must copy what it
    // wants to keep.
    std::string buffer;
    std::string_view text;
    // Reads a member's name and its colon.
    const auto memberName = [&] {
        in.skipSpace();
        if (!in.string(text, buffer) || !handler.key(text))
            return false;
        in.skipSpace();
        // The value after the colon is left to the next round of the outer loop.
        return in.take(':');
    };
    for (;;) {
        // A value.
        in.skipSpace();
        // Empty input ends here, and so does text cut off after a comma, a colon or an opening
        // bracket.
        if (in.atEnd())
            return false;
        switch (in.peek()) {
        case '{':
            in.take('{');
            if (!handler.startObject())
                return false;
            in.skipSpace();
            // An empty object is closed at once without entering the stack, then treated below as
            // a complete value.
            if (in.take('}')) {
                if (!handler.endObject())
                    return false;
                break;
            }
            open.push_back(true);
            // The first name is read here, later ones after a comma, so the outer loop always
            // starts at a value.
            if (!memberName())
                return false;
            continue;
        case '[':
            in.take('[');
            if (!handler.startArray())
                return false;
            in.skipSpace();
            if (in.take(']')) {
                if (!handler.endArray())
                    return false;
                break;
            }
            open.push_back(false);
            // An element must follow now. A "]" after a comma, as in "[1,]", reaches the number
            // case and fails there.
            continue;
        case '"':
            if (!in.string(text, buffer) || !handler.text(text))
                return false;
            break;
        case 't':
            if (!in.literal("true") || !handler.otherValue())
                return false;
            break;
        case 'f':
            if (!in.literal("false") || !handler.otherValue())
                return false;
            break;
        case 'n':
            if (!in.literal("null") || !handler.otherValue())
                return false;
            break;
        default:
            // Whatever starts no other value has to be a number, so a stray character fails for
            // want of a digit.
            if (!in.number() || !handler.otherValue())
                return false;
            break;
        }
        // The value is complete: close what ends here, then on to the next
        // element or member.
        for (;;) {
            in.skipSpace();
            // With nothing open the top-level value is done and just white space may remain: "1 2"
            // is refused.
            if (open.empty())
                return in.atEnd();
            if (in.take(',')) {
                // In an object a comma must lead to a name, which refuses a trailing comma as in
                // {"a":1,}.
                if (open.back() && !memberName())
                    return false;
                break;
            }
            // The innermost container decides which closer fits, so "[1}" fails.
            const bool object = open.back();
            if (!in.take(object ? '}' : ']'))
                return false;
            open.pop_back();
            // A closed container is itself a complete value, so the loop goes round again: in
            // "[[1]]" both brackets close here before the end is checked.
            if (!(object ? handler.endObject() : handler.endArray()))
                return false;
        }
    }
}

} // namespace velkaris
