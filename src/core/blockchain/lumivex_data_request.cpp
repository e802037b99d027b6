/*
 * Turns one item of the library's "pending" list into a typed request. Lenient helpers give absent
 * or unusable fields a default, so the handle survives for reporting a result. The handle is read
 * from several JSON forms, and a payload may arrive as an object or as text holding one.
 */
#include "core/blockchain/lumivex_data_request.h"

#include <stdexcept>

namespace velkaris {

namespace {

using Json = nlohmann::ordered_json;

// Null counts as missing. Other non-string values are kept as their JSON text, so 5 gives "5".
QString textOr(const Json& object, const char* key, const QString& fallback) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return fallback;
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump());
}

// Accepts integers and decimal strings, so " 250 " gives 250; fractions, booleans, null and
// unreadable text give 0.
std::int64_t integerOf(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return 0;
    if (it->is_number_integer()) return it->get<std::int64_t>();
    if (it->is_string()) {
        bool ok = false;
        const qlonglong v = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    return 0;
}

} // namespace

std::int64_t LumivexDataRequest::handleFromText(const QString& text) {
    // Only the value modulo 2^64 matters, so the digits are folded in with
    // unsigned arithmetic, which wraps exactly so.
    std::uint64_t value = 0;
    for (const QChar c : text) {
        // Characters that are no digits are skipped. "18446744073709551615" folds to all 64 bits
        // set and returns as -1, the same bit pattern.
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) continue;
        value = value * 10 + static_cast<std::uint64_t>(c.unicode() - '0');
    }
    return static_cast<std::int64_t>(value);
}

LumivexDataRequest LumivexDataRequest::fromJson(const Json& object) {
    LumivexDataRequest r;
    if (const auto it = object.find("req_ptr"); it != object.end()) {
        if (it->is_number_integer()) {
            r.requestHandle = it->get<std::int64_t>();
        } else if (it->is_number_float()) {
            r.requestHandle = static_cast<std::int64_t>(it->get<double>());
        } else {
            r.requestHandle = handleFromText(it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                             : QString::fromStdString(it->dump()));
        }
    }
    r.url = textOr(object, "url", QString());
    r.method = textOr(object, "method", QStringLiteral("get"));
    r.encoding = textOr(object, "encoding", QStringLiteral("json"));
    r.type = textOr(object, "type", QStringLiteral("eth_rpc"));
    r.excludeMask = integerOf(object, "exclude_mask");
    if (const auto it = object.find("payload"); it != object.end()) {
        if (it->is_object()) {
            r.payload = *it;
        } else if (it->is_string()) {
            // Parsing without exceptions: text that is no JSON leaves the payload unset, whereas
            // valid JSON of another kind, such as "[1]", throws. A payload that is neither object
            // nor string is ignored.
            Json decoded = Json::parse(it->get<std::string>(), nullptr, false);
            if (!decoded.is_discarded()) {
                if (!decoded.is_object()) throw std::invalid_argument("data request payload is not a JSON object");
                r.payload = std::move(decoded);
            }
        }
    }
    r.delayMs = integerOf(object, "delay");
    r.ttlSeconds = integerOf(object, "ttl");
    return r;
}

} // namespace velkaris
