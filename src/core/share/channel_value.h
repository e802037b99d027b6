#pragma once

// One value passed over a method channel to the native side: null, a
// boolean, an integer, a floating-point number, a text, a byte buffer, a list
// or a map. Maps keep their entries in the order the sender wrote them and
// allow keys of any kind, as the native side may send them.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace velkaris {

class ChannelValue {
public:
    enum class Kind { null, boolean, integer, floating, text, bytes, list, map };
    using List = std::vector<ChannelValue>;
    using Map = std::vector<std::pair<ChannelValue, ChannelValue>>;

    ChannelValue() = default;
    static ChannelValue fromBool(bool value);
    static ChannelValue fromInt(std::int64_t value);
    static ChannelValue fromDouble(double value);
    static ChannelValue fromText(QString value);
    static ChannelValue fromBytes(QByteArray value);
    static ChannelValue fromList(List items);
    static ChannelValue fromMap(Map entries);
    // Shorthands for tests and callers that build maps by hand.
    ChannelValue(const char* text) : ChannelValue(fromText(QString::fromUtf8(text))) {}
    ChannelValue(const QString& text) : ChannelValue(fromText(text)) {}

    Kind kind() const { return m_kind; }
    bool isNull() const { return m_kind == Kind::null; }
    bool isText() const { return m_kind == Kind::text; }
    bool isList() const { return m_kind == Kind::list; }
    bool isMap() const { return m_kind == Kind::map; }

    bool asBool() const { return m_bool; }
    std::int64_t asInt() const { return m_int; }
    double asDouble() const { return m_double; }
    const QString& asText() const { return m_text; }
    const QByteArray& asBytes() const { return m_bytes; }
    const List& asList() const { return m_list; }
    const Map& asMap() const { return m_map; }

    // The value of the first entry whose key is the text `key`; none when the
    // value is no map or has no such entry.
    const ChannelValue* find(QStringView key) const;

    // How the value reads as text: a text as it is, numbers in decimal (a
    // whole floating-point number keeps ".0"), "true"/"false", "null", lists
    // as "[a, b]", byte buffers as the list of their byte values, maps as
    // "{key: value, ...}".
    QString textForm() const;

    bool operator==(const ChannelValue& other) const;

private:
    Kind m_kind = Kind::null;
    bool m_bool = false;
    std::int64_t m_int = 0;
    double m_double = 0;
    QString m_text;
    QByteArray m_bytes;
    List m_list;
    Map m_map;
};

} // namespace velkaris
