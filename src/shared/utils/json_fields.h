#pragma once

// Strict reading of members of a parsed JSON object (nlohmann's ordered_json,
// which tells 1 from 1.0 and has already refused malformed UTF-8). Every
// failure is a JsonFormatException naming the member:
// - an integer must be a JSON integer within the signed 64-bit range; 1.0,
//   "1" and true are not integers;
// - a text must be a JSON string;
// - a date-time must be a text that parses as ISO-8601 (without a zone it is
//   local time).
// The optional forms take an absent member and a null alike as nothing.

#include "shared/utils/instant.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace velkaris {

class JsonFields {
public:
    using Json = nlohmann::ordered_json;

    // The member's value, or null when the object lacks it. Fails when `object`
    // is not an object.
    static const Json* find(const Json& object, std::string_view key);

    static std::int64_t requireInt(const Json& object, std::string_view key);
    static std::optional<std::int64_t> optionalInt(const Json& object, std::string_view key);
    static QString requireText(const Json& object, std::string_view key);
    static std::optional<QString> optionalText(const Json& object, std::string_view key);
    static Instant requireInstant(const Json& object, std::string_view key);
    static std::optional<Instant> optionalInstant(const Json& object, std::string_view key);
    static const Json& requireArray(const Json& object, std::string_view key);

    static bool isInt64(const Json& value);
    // A JSON string's text (the caller has checked that it is one).
    static QString text(const Json& value);
    // Any JSON value as text: a string as it stands, anything else in its
    // compact JSON form (5, true, null).
    static QString anyAsText(const Json& value);
    // ISO-8601 text to an instant; the writers' own form is read without the
    // general parser. None when it does not parse.
    static std::optional<Instant> parseInstant(std::string_view text);

    // Parses UTF-8 JSON text. Malformed text, malformed UTF-8 and unpaired
    // surrogate escapes fail with JsonFormatException.
    static Json parse(const QByteArray& utf8);
};

} // namespace velkaris
