/*
 * Builds compact JSON text piece by piece in one byte array. Calls that add an item first settle
 * the separator, using a stack with one flag per open container and a flag for a key still waiting
 * for its value, then append their bytes. Strings go through appendString, except UTF-8 input that
 * needs no escaping. Calls must nest properly: a key belongs directly in an open object, and its
 * value must follow before the next key or the closing bracket.
 */
#include "shared/utils/canonical_json_writer.h"

namespace velkaris {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Writes six bytes, highest hex digit first, and returns the position after them; the caller must
// already have made the room.
char* writeUnicodeEscape(char* o, char16_t unit) {
    *o++ = '\\';
    *o++ = 'u';
    *o++ = kHex[(unit >> 12) & 0xF];
    *o++ = kHex[(unit >> 8) & 0xF];
    *o++ = kHex[(unit >> 4) & 0xF];
    *o++ = kHex[unit & 0xF];
    return o;
}

} // namespace

void CanonicalJsonWriter::appendString(QByteArray& out, QStringView text) {
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    // Written through a raw pointer into room for the worst case (six bytes
    // per code unit, for \u00xx), then cut to what was used: fingerprints
    // write whole collections and per-byte appends dominated their cost.
    const qsizetype start = out.size();
    out.resize(start + 6 * n + 2);
    // Taken after the resize, which may move the buffer; the bytes before start stay as they were.
    char* o = out.data() + start;
    *o++ = '"';
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c < 0x80) {
            switch (c) {
            case u'"':
                *o++ = '\\';
                *o++ = '"';
                break;
            case u'\\':
                *o++ = '\\';
                *o++ = '\\';
                break;
            case 8:
                *o++ = '\\';
                *o++ = 'b';
                break;
            case 9:
                *o++ = '\\';
                *o++ = 't';
                break;
            case 10:
                *o++ = '\\';
                *o++ = 'n';
                break;
            case 12:
                *o++ = '\\';
                *o++ = 'f';
                break;
            case 13:
                *o++ = '\\';
                *o++ = 'r';
                break;
            default:
                if (c < 0x20)
                    o = writeUnicodeEscape(o, c);
                else
                    *o++ = static_cast<char>(c);
            }
        } else if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600, written as F0 9F 98 80.
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form; the escape
            // keeps the exact code unit.
            o = writeUnicodeEscape(o, c);
        } else {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *o++ = '"';
    out.truncate(o - out.constData());
}

// Runs once before each value or opening bracket. After a key, the comma is already out and the
// item counted, so it just clears the flag. Otherwise it writes a comma unless the container is
// still empty. At the top level there is no flag and so no separator.
void CanonicalJsonWriter::beforeValue() {
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasItem.empty()) {
        if (m_hasItem.back())
            m_out.append(',');
        m_hasItem.back() = true;
    }
}

CanonicalJsonWriter& CanonicalJsonWriter::open(char bracket) {
    // Must come before the push: the comma belongs to the enclosing container, which also counts
    // the new one as its item here.
    beforeValue();
    m_out.append(bracket);
    m_hasItem.push_back(false);
    return *this;
}

CanonicalJsonWriter& CanonicalJsonWriter::close(char bracket) {
    Q_ASSERT(!m_hasItem.empty() && !m_afterKey);
    m_hasItem.pop_back();
    m_out.append(bracket);
    return *this;
}

CanonicalJsonWriter& CanonicalJsonWriter::key(QStringView name) {
    Q_ASSERT(!m_hasItem.empty() && !m_afterKey);
    if (m_hasItem.back())
        m_out.append(',');
    m_hasItem.back() = true;
    appendString(m_out, name);
    m_out.append(':');
    m_afterKey = true;
    return *this;
}

CanonicalJsonWriter& CanonicalJsonWriter::value(QStringView text) {
    beforeValue();
    appendString(m_out, text);
    return *this;
}

CanonicalJsonWriter& CanonicalJsonWriter::value(const std::optional<QString>& text) {
    return text ? value(QStringView(*text)) : null();
}

CanonicalJsonWriter& CanonicalJsonWriter::integer(std::int64_t number) {
    beforeValue();
    m_out.append(QByteArray::number(static_cast<qlonglong>(number)));
    return *this;
}

CanonicalJsonWriter& CanonicalJsonWriter::value(bool flag) {
    beforeValue();
    m_out.append(flag ? "true" : "false");
    return *this;
}

CanonicalJsonWriter& CanonicalJsonWriter::utf8Value(QByteArrayView utf8) {
    beforeValue();
    const char* p = utf8.data();
    const qsizetype n = utf8.size();
    qsizetype plain = 0;
    while (plain < n) {
        // Unsigned, so that bytes from 0x80 up, the parts of multi-byte characters, do not compare
        // as below 0x20 where char is signed.
        const auto c = static_cast<unsigned char>(p[plain]);
        if (c < 0x20 || c == '"' || c == '\\')
            break;
        ++plain;
    }
    if (plain < n) {
        // One byte to escape sends the whole text, not just the rest, through UTF-16.
        appendString(m_out, QString::fromUtf8(p, n));
        return *this;
    }
    m_out.append('"');
    m_out.append(p, n);
    m_out.append('"');
    return *this;
}

CanonicalJsonWriter& CanonicalJsonWriter::null() {
    beforeValue();
    m_out.append("null", 4);
    return *this;
}

} // namespace velkaris
