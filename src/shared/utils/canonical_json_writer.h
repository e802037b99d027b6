#pragma once

// The one writer for JSON whose exact bytes are hashed or exchanged with other
// devices (fingerprints, backups, sync files, proofs). Members come out in the
// order they are written, with no white space outside strings; strings escape
// only the quotation mark, the backslash, code units below 32 (short forms for
// \b \t \n \f \r, else \u00xx in lower-case hex) and unpaired surrogates
// (\uxxxx); the solidus and every other character stay raw, and the text is
// UTF-8. Numbers are integers only: no exchanged format carries decimals.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <type_traits>
#include <vector>

namespace velkaris {

class CanonicalJsonWriter {
public:
    CanonicalJsonWriter() = default;
    // Room for about this many bytes, to spare regrowing a long text.
    explicit CanonicalJsonWriter(qsizetype expectedBytes) { m_out.reserve(expectedBytes); }

    CanonicalJsonWriter& beginObject() { return open('{'); }
    CanonicalJsonWriter& endObject() { return close('}'); }
    CanonicalJsonWriter& beginArray() { return open('['); }
    CanonicalJsonWriter& endArray() { return close(']'); }

    // The member name inside an object; the next value call writes its value.
    CanonicalJsonWriter& key(QStringView name);

    CanonicalJsonWriter& value(QStringView text);
    CanonicalJsonWriter& value(const QString& text) { return value(QStringView(text)); }
    CanonicalJsonWriter& value(const char16_t* text) { return value(QStringView(text)); }
    // A null optional is written as the literal null.
    CanonicalJsonWriter& value(const std::optional<QString>& text);
    CanonicalJsonWriter& value(bool flag);
    template <class I>
    requires(std::is_integral_v<I> && !std::is_same_v<I, bool>) CanonicalJsonWriter& value(I number) {
        return integer(static_cast<std::int64_t>(number));
    }
    CanonicalJsonWriter& null();
    // A string given as UTF-8 bytes, escaped by the same rules; long texts
    // that are already UTF-8 (base64 file data) skip a round trip through
    // UTF-16. The bytes must be valid UTF-8.
    CanonicalJsonWriter& utf8Value(QByteArrayView utf8);

    // Shorthands for one member.
    template <class T> CanonicalJsonWriter& member(QStringView name, const T& v) {
        key(name);
        return value(v);
    }

    // The text written so far, as UTF-8.
    const QByteArray& bytes() const { return m_out; }
    QByteArray take() { return std::move(m_out); }

    // A single string in the canonical form, quotes included, appended to out.
    static void appendString(QByteArray& out, QStringView text);

private:
    void beforeValue();
    CanonicalJsonWriter& open(char bracket);
    CanonicalJsonWriter& close(char bracket);
    CanonicalJsonWriter& integer(std::int64_t number);

    QByteArray m_out;
    // One flag per open object or array: whether it already holds an item.
    std::vector<bool> m_hasItem;
    bool m_afterKey = false;
};

} // namespace velkaris
