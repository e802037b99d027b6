#pragma once

// Turns fuzz bytes into a channel value and back. One type byte (its low three
// bits), then the value: null; a boolean byte; 8 bytes of integer or of
// floating-point number; a text as a length byte and that many bytes read as
// UTF-8 (a length from 0xF0 up picks a known key or link, 0xEF, once per
// input, a text longer than every bound); a byte buffer as a length byte and the bytes; a list or a
// map as a count byte and the items. Missing bytes read as zero; nesting stops
// at a depth of 8.

#include "core/share/channel_value.h"

#include <QByteArray>

#include <array>
#include <cstring>

namespace velkaris::fuzz {

inline const std::array<const char*, 16> kShareWords{"text",
                                                     "subject",
                                                     "title",
                                                     "action",
                                                     "mimeType",
                                                     "referringPackage",
                                                     "referringAppLabel",
                                                     "streams",
                                                     "files",
                                                     "extras",
                                                     "path",
                                                     "name",
                                                     "url",
                                                     "link_url",
                                                     "android.intent.extra.HTML_TEXT",
                                                     "https://example.org/a?b=c"};

class ChannelValueReader {
public:
    ChannelValueReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    ChannelValue read(int depth = 0) {
        const std::uint8_t type = byte();
        switch (type & 7) {
        case 0:
            return ChannelValue();
        case 1:
            return ChannelValue::fromBool(byte() & 1);
        case 2: {
            std::int64_t v = 0;
            const QByteArray b = bytes(8);
            std::memcpy(&v, b.constData(), 8);
            return ChannelValue::fromInt(v);
        }
        case 3: {
            double v = 0;
            const QByteArray b = bytes(8);
            std::memcpy(&v, b.constData(), 8);
            return ChannelValue::fromDouble(v);
        }
        case 4: {
            const std::uint8_t length = byte();
            if (length >= 0xF0)
                return ChannelValue::fromText(QString::fromLatin1(kShareWords[length - 0xF0]));
            if (length == 0xEF && !m_longTextUsed) {
                // Once only: a few bytes would otherwise stand for gigabytes,
                // which no message of the native side can carry.
                m_longTextUsed = true;
                const std::uint8_t fill = byte();
                return ChannelValue::fromText(QString(530000, QChar(fill ? fill : ' ')));
            }
            return ChannelValue::fromText(QString::fromUtf8(bytes(length)));
        }
        case 5:
            return ChannelValue::fromBytes(bytes(byte()));
        case 6: {
            const int count = byte() % 32;
            ChannelValue::List items;
            for (int i = 0; i < count && depth < 8 && m_pos < m_size; ++i)
                items.push_back(read(depth + 1));
            return ChannelValue::fromList(std::move(items));
        }
        default: {
            const int count = byte() % 32;
            ChannelValue::Map entries;
            for (int i = 0; i < count && depth < 8 && m_pos < m_size; ++i) {
                ChannelValue key = read(depth + 1);
                entries.emplace_back(std::move(key), read(depth + 1));
            }
            return ChannelValue::fromMap(std::move(entries));
        }
        }
    }

private:
    std::uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    QByteArray bytes(std::size_t n) {
        QByteArray out(static_cast<qsizetype>(n), '\0');
        for (std::size_t i = 0; i < n; ++i)
            out[static_cast<qsizetype>(i)] = static_cast<char>(byte());
        return out;
    }
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_longTextUsed = false;
};

// The reverse, for seeds: texts of the known words are written as their pick.
inline void appendChannelValue(QByteArray& out, const ChannelValue& value) {
    switch (value.kind()) {
    case ChannelValue::Kind::null:
        out += char(0);
        break;
    case ChannelValue::Kind::boolean:
        out += char(1);
        out += char(value.asBool() ? 1 : 0);
        break;
    case ChannelValue::Kind::integer: {
        out += char(2);
        const std::int64_t v = value.asInt();
        out += QByteArray(reinterpret_cast<const char*>(&v), 8);
        break;
    }
    case ChannelValue::Kind::floating: {
        out += char(3);
        const double v = value.asDouble();
        out += QByteArray(reinterpret_cast<const char*>(&v), 8);
        break;
    }
    case ChannelValue::Kind::text: {
        out += char(4);
        for (std::size_t i = 0; i < kShareWords.size(); ++i) {
            if (value.asText() == QLatin1String(kShareWords[i])) {
                out += char(0xF0 + i);
                return;
            }
        }
        const QByteArray utf8 = value.asText().toUtf8().left(0xEE);
        out += char(utf8.size());
        out += utf8;
        break;
    }
    case ChannelValue::Kind::bytes:
        out += char(5);
        out += char(std::min<qsizetype>(value.asBytes().size(), 255));
        out += value.asBytes().left(255);
        break;
    case ChannelValue::Kind::list:
        out += char(6);
        out += char(value.asList().size());
        for (const ChannelValue& item : value.asList())
            appendChannelValue(out, item);
        break;
    case ChannelValue::Kind::map:
        out += char(7);
        out += char(value.asMap().size());
        for (const auto& [k, v] : value.asMap()) {
            appendChannelValue(out, k);
            appendChannelValue(out, v);
        }
        break;
    }
}

} // namespace velkaris::fuzz
