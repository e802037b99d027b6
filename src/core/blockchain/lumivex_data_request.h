#pragma once

// One item of a pending status: what the verification library wants fetched.

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace velkaris {

class LumivexDataRequest {
public:
    // The library's address for the request, read as a signed 64-bit value.
    std::int64_t requestHandle = 0;
    QString url;
    QString method = QStringLiteral("get");
    QString encoding = QStringLiteral("json");
    QString type = QStringLiteral("eth_rpc");
    std::int64_t excludeMask = 0;
    std::optional<nlohmann::ordered_json> payload;
    std::int64_t delayMs = 0;
    std::int64_t ttlSeconds = 0;

    // Throws std::invalid_argument when "payload" is a text holding JSON
    // that is not an object: the whole call then fails.
    static LumivexDataRequest fromJson(const nlohmann::ordered_json& object);
    // The two's-complement reading of the decimal digits in `text`.
    static std::int64_t handleFromText(const QString& text);
};

} // namespace velkaris
