/*
 * Turns a pairing payload into the JSON text of a code and back. Scanned text enters through
 * tryParse, which checks the shape and the version before fromJson reads the members, and turns
 * any exception into an empty result. fromJson itself does not look at "v", and neither of them
 * checks expiry, so a stale code still parses.
 */
#include "features/sync/domain/lan_qr_payload.h"

#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/iso_utc_text.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

#include <nlohmann/json.hpp>

namespace velkaris {

QByteArray LanQrPayload::toJsonString() const {
    CanonicalJsonWriter out;
    out.beginObject()
        .member(u"v", kVersion)
        .member(u"host", host)
        .member(u"port", port)
        .member(u"sessionId", sessionId)
        .member(u"pairingSecret", pairingSecret)
        .member(u"deviceId", deviceId)
        .member(u"deviceLabel", deviceLabel)
        .member(u"expiresAt", IsoUtcText::format(expiresAt))
        .endObject();
    return out.take();
}

LanQrPayload LanQrPayload::fromJson(const nlohmann::ordered_json& json) {
    LanQrPayload p;
    p.host = JsonFields::requireText(json, "host");
    const std::int64_t port = JsonFields::requireInt(json, "port");
    // A TCP port is 16 bits; anything wider would wrap to another port.
    if (port < 0 || port > 65535)
        throw JsonFormatException("port out of range");
    p.port = static_cast<int>(port);
    p.sessionId = JsonFields::requireText(json, "sessionId");
    p.pairingSecret = JsonFields::requireText(json, "pairingSecret");
    p.deviceId = JsonFields::requireText(json, "deviceId");
    p.deviceLabel = JsonFields::optionalText(json, "deviceLabel").value_or(defaultDeviceLabel());
    p.expiresAt = JsonFields::requireInstant(json, "expiresAt");
    return p;
}

std::optional<LanQrPayload> LanQrPayload::tryParse(const QString& text) {
    try {
        const nlohmann::ordered_json json = JsonFields::parse(text.toUtf8());
        if (!json.is_object())
            return std::nullopt;
        const auto v = json.find("v");
        // The order counts: the end test guards the dereference, and the integer test comes before
        // get, which would cut 2.5 down to 2.
        if (v == json.end() || !JsonFields::isInt64(*v) || v->get<std::int64_t>() != kVersion)
            return std::nullopt;
        return fromJson(json);
    } catch (...) {
        // Catches the parser's errors as well as fromJson's, so a foreign code is no error for the
        // caller.
        return std::nullopt;
    }
}

} // namespace velkaris
