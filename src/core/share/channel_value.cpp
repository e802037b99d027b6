/*
 * Builds, searches, prints and compares the tagged value that travels over a method channel. Each
 * factory starts from a null value, then sets the kind and the one payload field belonging to it;
 * the other fields keep their defaults. The remaining methods therefore go by the kind before they
 * use a payload. Lists and maps hold further values, so printing and comparing recurse to the
 * depth of the nesting.
 */
#include "core/share/channel_value.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

namespace velkaris {

ChannelValue ChannelValue::fromBool(bool value) {
    ChannelValue v;
    v.m_kind = Kind::boolean;
    v.m_bool = value;
    return v;
}

ChannelValue ChannelValue::fromInt(std::int64_t value) {
    ChannelValue v;
    v.m_kind = Kind::integer;
    v.m_int = value;
    return v;
}

ChannelValue ChannelValue::fromDouble(double value) {
    ChannelValue v;
    v.m_kind = Kind::floating;
    v.m_double = value;
    return v;
}

ChannelValue ChannelValue::fromText(QString value) {
    ChannelValue v;
    v.m_kind = Kind::text;
    v.m_text = std::move(value);
    return v;
}

ChannelValue ChannelValue::fromBytes(QByteArray value) {
    ChannelValue v;
    v.m_kind = Kind::bytes;
    v.m_bytes = std::move(value);
    return v;
}

ChannelValue ChannelValue::fromList(List items) {
    ChannelValue v;
    v.m_kind = Kind::list;
    v.m_list = std::move(items);
    return v;
}

ChannelValue ChannelValue::fromMap(Map entries) {
    ChannelValue v;
    v.m_kind = Kind::map;
    v.m_map = std::move(entries);
    return v;
}

// Scans the entries in order, so of duplicate keys the first wins, and keys that are not texts are
// skipped. The pointer leads into this value's own map and must not outlive it.
const ChannelValue* ChannelValue::find(QStringView key) const {
    if (m_kind != Kind::map)
        return nullptr;
    for (const auto& [k, value] : m_map) {
        if (k.m_kind == Kind::text && k.m_text == key)
            return &value;
    }
    return nullptr;
}

QString ChannelValue::textForm() const {
    switch (m_kind) {
    case Kind::null:
        return QStringLiteral("null");
    case Kind::boolean:
        return m_bool ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::integer:
        return QString::number(m_int);
    case Kind::floating: {
        // NaN and the infinities have to leave before the ".0" step, which would otherwise add the
        // suffix to their names.
        if (std::isnan(m_double))
            return QStringLiteral("NaN");
        if (std::isinf(m_double))
            return m_double > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        // Takes the fewest digits that read back as the same number: 0.1 stays "0.1", 3.0 comes
        // out as "3" and gains ".0", while an exponent form is left alone.
        QString text = QString::number(m_double, 'g', QLocale::FloatingPointShortest);
        // A whole number still shows that it is a floating-point one.
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
            text += QStringLiteral(".0");
        return text;
    }
    case Kind::text:
        return m_text;
    case Kind::bytes: {
        QStringList parts;
        parts.reserve(m_bytes.size());
        // Through unsigned char the byte 0xFF reads as 255, also where plain char is signed.
        for (const char byte : m_bytes)
            parts << QString::number(static_cast<unsigned char>(byte));
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Kind::list: {
        QStringList parts;
        parts.reserve(static_cast<qsizetype>(m_list.size()));
        for (const ChannelValue& item : m_list)
            parts << item.textForm();
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case Kind::map: {
        QStringList parts;
        parts.reserve(static_cast<qsizetype>(m_map.size()));
        for (const auto& [key, value] : m_map)
            parts << key.textForm() + QStringLiteral(": ") + value.textForm();
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    }
    return QString();
}

bool ChannelValue::operator==(const ChannelValue& other) const {
    // Kinds are never converted, so integer 1 and floating 1.0 differ.
    if (m_kind != other.m_kind)
        return false;
    switch (m_kind) {
    case Kind::null:
        return true;
    case Kind::boolean:
        return m_bool == other.m_bool;
    case Kind::integer:
        return m_int == other.m_int;
    case Kind::floating:
        // NaN counts as equal to NaN here, unlike in plain floating-point comparison, so a value
        // holding one still equals its copy.
        return m_double == other.m_double || (std::isnan(m_double) && std::isnan(other.m_double));
    case Kind::text:
        return m_text == other.m_text;
    case Kind::bytes:
        return m_bytes == other.m_bytes;
    case Kind::list:
        return m_list == other.m_list;
    case Kind::map:
        // Compared entry by entry in stored order: the same entries in another order make a
        // different map.
        return m_map == other.m_map;
    }
    return false;
}

} // namespace velkaris
