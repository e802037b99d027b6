/*
 * Parses JSON into a document that keeps member order and reads typed members from it, reporting
 * what doesn't fit as a JsonFormatException. parse() lets the library's parser drive
 * OrderedDomBuilder, which puts each value straight into its final place. The field readers look a
 * member up with find(), check its kind and then convert it; the optional ones take a missing
 * member and null alike, yet still throw on a wrong kind. Date-times first try a parser for the
 * usual UTC form and fall back to Instant::parseIso().
 */
#include "shared/utils/json_fields.h"

#include "shared/utils/json_format_exception.h"

#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace velkaris {

namespace json_fields_detail {

// Doesn't return, which is why callers use the member right after their checks.
[[noreturn]] void fail(std::string_view key, const char* what) {
    throw JsonFormatException("member \"" + std::string(key) + "\" " + what);
}

// Works on plain char without regard to locale or sign, so bytes of multi-byte UTF-8 are simply
// not digits.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Checks neither bounds nor characters; the caller must have found digits at these places.
int digits(std::string_view s, std::size_t at, std::size_t count) {
    int v = 0;
    for (std::size_t i = 0; i < count; ++i)
        v = v * 10 + (s[at + i] - '0');
    return v;
}

// Days since 1970-01-01 of a proleptic Gregorian date (the era-based
// conversion, exact for every year an instant can hold).
std::int64_t daysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, so that the leap day falls at the end.
    y -= m <= 2 ? 1 : 0;
    // Rounds down for negative years: -1 becomes -400 / 400 = era -1.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the year is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 -
    // 719468 = 0.
    return era * 146097 + doe - 719468;
}

// The month indexes the table, so it must already be known to lie in 1..12.
int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0))
        return 29;
    return kDays[m - 1];
}

// Years beyond this cannot be held in microseconds since the epoch (the
// 64-bit range ends in year 294,247); texts naming them are refused.
constexpr std::int64_t kMaxAbsYear = 200000;

// The leading year of an ISO text ("2026", "-0044", "+012345"), if any.
std::optional<std::int64_t> leadingYear(std::string_view s, std::size_t& end) {
    std::size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    const std::size_t first = i;
    std::int64_t year = 0;
    // Stopping at seven digits keeps the sum small on long input, and seven is enough to fail the
    // length check below.
    while (i < s.size() && isDigit(s[i]) && i - first < 7)
        year = year * 10 + (s[i++] - '0');
    if (i - first < 4 || i - first > 6)
        return std::nullopt;
    // Set on success alone, to the first character after the year.
    end = i;
    return negative ? -year : year;
}

// "[±]YYYY[YY]-MM-DDTHH:MM:SS[.fraction]Z", the form every writer of this
// program produces (years counted astronomically: 0000 is 1 BC); anything
// else goes to the general parser.
std::optional<Instant> parseCanonicalUtc(std::string_view text) {
    std::size_t at = 0;
    const auto year = leadingYear(text, at);
    // Fifteen characters from the "-" after the year to the seconds, plus the "Z", make 16; the
    // fixed positions below rely on this length.
    if (!year || text.size() < at + 16 || text.back() != 'Z')
        return std::nullopt;
    const std::string_view s = text.substr(at); // "-MM-DDTHH:MM:SS...Z"
    static constexpr std::size_t kDigitAt[] = {1, 2, 4, 5, 7, 8, 10, 11, 13, 14};
    for (std::size_t i : kDigitAt)
        if (!isDigit(s[i]))
            return std::nullopt;
    if (s[0] != '-' || s[3] != '-' || s[6] != 'T' || s[9] != ':' || s[12] != ':')
        return std::nullopt;
    std::int64_t micros = 0;
    const std::size_t fractionEnd = s.size() - 1;
    // The index of the final "Z": 15 means no fraction, 16 a point without digits, which is
    // refused.
    if (fractionEnd > 15) {
        if (s[15] != '.' || fractionEnd == 16)
            return std::nullopt;
        // The first digit is worth 100,000 microseconds: ".12" adds 100,000 + 20,000. After six
        // digits the scale is 0, but the rest must still be digits.
        int scale = 100000;
        for (std::size_t i = 16; i < fractionEnd; ++i) {
            if (!isDigit(s[i]))
                return std::nullopt;
            // Digits beyond microseconds are dropped, as the general parser does.
            if (scale > 0) {
                micros += (s[i] - '0') * scale;
                scale /= 10;
            }
        }
    } else if (fractionEnd != 15) {
        return std::nullopt;
    }
    const int month = digits(s, 1, 2), day = digits(s, 4, 2);
    const int hour = digits(s, 7, 2), minute = digits(s, 10, 2), second = digits(s, 13, 2);
    const std::int64_t y = *year;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // The month is tested before daysInMonth() uses it as an index. 2001 is passed as a common
    // year, since February 29 is decided by the leap flag of the real year.
    if (y > kMaxAbsYear || y < -kMaxAbsYear || month < 1 || month > 12 || day < 1 ||
        day > (month == 2 && leap ? 29 : daysInMonth(2001, month)) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const std::int64_t seconds = daysFromCivil(y, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    // The year limit keeps this product within 64 bits: 200,000 years come to roughly 6.4e18
    // microseconds, below the 9.2e18 limit.
    return Instant::fromMicros(seconds * 1000000 + micros);
}


// Builds the ordered document from the parser's events. nlohmann's own
// builder inserts every member through the ordered map's operator[], a scan
// of the members so far: a sync index's object of 10,000 uuids costs 50
// million key comparisons. Here a member is appended, and only objects that
// grow past a handful of members keep a hash of their keys to find a repeated
// one. A repeated key keeps its first place and takes the last value, as
// operator[] does.
class OrderedDomBuilder {
public:
    using Json = JsonFields::Json;
    using Object = Json::object_t;

    // The document is built directly in root, which must outlive the builder.
    explicit OrderedDomBuilder(Json& root) : m_root(root) {}

    bool null() { return put(Json(nullptr)); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
    bool number_float(Json::number_float_t v, const Json::string_t&) { return put(Json(v)); }
    bool string(Json::string_t& v) { return put(Json(std::move(v))); }
    bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }

    bool start_object(std::size_t) {
        // The address taken here stays good while the container is open: its parent gains no
        // member or element until this one is closed, so the parent's vector can't reallocate.
        Json* made = place(Json(Json::value_t::object));
        m_open.push_back({made, {}});
        return true;
    }
    bool key(Json::string_t& k) {
        // Finds or makes the member for the value that follows. Up to eight members are compared
        // one by one; beyond that the hash is used.
        Open& top = m_open.back();
        // The ordered map is a vector of members underneath; its own
        // operator[] looks a key up, so index through the vector.
        Object::Container& members = top.value->get_ref<Object&>();
        constexpr std::size_t kScanUpTo = 8;
        std::size_t at = members.size();
        // An empty hash means the object is still small, as the hash is filled as soon as the
        // ninth member arrives.
        if (!top.keys.empty()) {
            const auto found = top.keys.find(k);
            if (found != top.keys.end())
                at = found->second;
        } else {
            for (std::size_t i = 0; i < members.size(); ++i)
                if (members[i].first == k) {
                    at = i;
                    break;
                }
        }
        if (at == members.size()) {
            // Null holds the place until the value event comes.
            members.emplace_back(k, nullptr);
            // Adding the ninth member enters all nine keys at once; later members are entered
            // singly.
            if (!top.keys.empty())
                top.keys.emplace(k, at);
            else if (members.size() > kScanUpTo)
                for (std::size_t i = 0; i < members.size(); ++i)
                    top.keys.emplace(members[i].first, i);
        }
        // Valid until this object gains another member. The value event comes before the next key,
        // so it is used in time.
        m_slot = &members[at].second;
        return true;
    }
    bool end_object() {
        m_open.pop_back();
        return true;
    }
    bool start_array(std::size_t) {
        Json* made = place(Json(Json::value_t::array));
        m_open.push_back({made, {}});
        return true;
    }
    bool end_array() {
        m_open.pop_back();
        return true;
    }
    // Throwing carries the parser's message out to JsonFields::parse(), which turns it into the
    // program's own exception.
    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception& ex) {
        throw ex;
    }

private:
    // A container not yet closed. The hash maps a key to its index in the member vector, which
    // stays right when the vector moves; it is empty for arrays and small objects.
    struct Open {
        Json* value;
        std::unordered_map<std::string, std::size_t> keys;
    };

    // Stores a value where the parser stands and returns its final address: the root when nothing
    // is open, the end of an open array, or the slot that key() chose.
    Json* place(Json v) {
        if (m_open.empty()) {
            m_root = std::move(v);
            return &m_root;
        }
        Json* container = m_open.back().value;
        if (container->is_array()) {
            container->get_ref<Json::array_t&>().push_back(std::move(v));
            return &container->get_ref<Json::array_t&>().back();
        }
        *m_slot = std::move(v);
        return m_slot;
    }
    bool put(Json v) {
        place(std::move(v));
        return true;
    }

    Json& m_root;
    Json* m_slot = nullptr;
    std::vector<Open> m_open;
};

} // namespace json_fields_detail

// Returns a pointer into the object, or null when the member is missing. Anything but an object
// throws, for the optional readers too.
const JsonFields::Json* JsonFields::find(const Json& object, std::string_view key) {
    if (!object.is_object())
        throw JsonFormatException("expected a JSON object");
    // ordered_json keeps members in a vector: a plain scan, which is what its
    // own find does too, without building a key string.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (it.key() == key)
            return &it.value();
    return nullptr;
}

// The library's parser stores non-negative integers as unsigned, so these are compared unsigned
// before any conversion: 9223372036854775808 is refused rather than wrapped to a negative number.
// A number written as 1.0 is a float and doesn't pass.
bool JsonFields::isInt64(const Json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return value.is_number_integer();
}

std::int64_t JsonFields::requireInt(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v)
        json_fields_detail::fail(key, "is missing");
    if (!isInt64(*v))
        json_fields_detail::fail(key, "is not an integer");
    return v->get<std::int64_t>();
}

std::optional<std::int64_t> JsonFields::optionalInt(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!isInt64(*v))
        json_fields_detail::fail(key, "is not an integer");
    return v->get<std::int64_t>();
}

// The value must be a string, or get_ref throws the library's own exception. Passing the length
// keeps a text with a zero character whole.
QString JsonFields::text(const Json& value) {
    const auto& s = value.get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A string comes without quotes; other values come as their JSON text, so true gives "true".
QString JsonFields::anyAsText(const Json& value) {
    if (value.is_string())
        return text(value);
    return QString::fromStdString(value.dump());
}

QString JsonFields::requireText(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v)
        json_fields_detail::fail(key, "is missing");
    if (!v->is_string())
        json_fields_detail::fail(key, "is not a text");
    return text(*v);
}

std::optional<QString> JsonFields::optionalText(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        json_fields_detail::fail(key, "is not a text");
    return text(*v);
}

std::optional<Instant> JsonFields::parseInstant(std::string_view text) {
    if (auto fast = json_fields_detail::parseCanonicalUtc(text))
        return fast;
    // The fast parser gives nothing both for another form and for bad values, so the year limit is
    // tested again here. Without it a year such as 999999 would reach the general parser and
    // overflow the microsecond count.
    std::size_t end = 0;
    const auto year = json_fields_detail::leadingYear(text, end);
    if (year && (*year > json_fields_detail::kMaxAbsYear || *year < -json_fields_detail::kMaxAbsYear))
        return std::nullopt;
    return Instant::parseIso(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

Instant JsonFields::requireInstant(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v)
        json_fields_detail::fail(key, "is missing");
    if (!v->is_string())
        json_fields_detail::fail(key, "is not a text");
    const auto parsed = parseInstant(v->get_ref<const std::string&>());
    if (!parsed)
        json_fields_detail::fail(key, "is not an ISO-8601 date-time");
    return *parsed;
}

std::optional<Instant> JsonFields::optionalInstant(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v || v->is_null())
        return std::nullopt;
    if (!v->is_string())
        json_fields_detail::fail(key, "is not a text");
    const auto parsed = parseInstant(v->get_ref<const std::string&>());
    if (!parsed)
        json_fields_detail::fail(key, "is not an ISO-8601 date-time");
    return parsed;
}

// The reference points into the object and lasts no longer than it does.
const JsonFields::Json& JsonFields::requireArray(const Json& object, std::string_view key) {
    const Json* v = find(object, key);
    if (!v)
        json_fields_detail::fail(key, "is missing");
    if (!v->is_array())
        json_fields_detail::fail(key, "is not an array");
    return *v;
}

JsonFields::Json JsonFields::parse(const QByteArray& utf8) {
    try {
        Json root;
        json_fields_detail::OrderedDomBuilder builder(root);
        // The result isn't needed: a syntax error leaves by the exception from parse_error(), and
        // the builder's other events return true.
        Json::sax_parse(utf8.cbegin(), utf8.cend(), &builder);
        return root;
    } catch (const nlohmann::json::exception& e) {
        throw JsonFormatException(std::string("not JSON: ") + e.what());
    }
}

} // namespace velkaris
