/*
 * Checks signed tokens made of a format tag, a base64url payload and a signature, joined by dots,
 * and reads the public keys they are checked with. verify goes from size and form through the JSON
 * fields to the canonical form, the signature and last the time, and the first failed check
 * decides the message. The loader turns a JSON file into a key list and caches it;
 * devUnlockKeysById makes that list the map in which verify looks up the payload's key id.
 */
#include "core/security/dev_unlock_token.h"

#include <QFile>
#include <QStringDecoder>

#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include <memory>

namespace velkaris {

namespace {

// Dates beyond this many seconds from the epoch, either way, cannot be
// represented and make the token unreadable.
constexpr std::int64_t kMaxEpochSeconds = 8'640'000'000'000LL;

// Both base64 alphabets are accepted, so 62 and 63 have two characters each. Anything else, "="
// included, gives -1.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-' || c == '+') return 62;
    if (c == '_' || c == '/') return 63;
    return -1;
}

// Strict decoding of a padded base64url text: its length is a multiple of
// four, padding only at the end and at most two characters of it.
std::optional<QByteArray> decodeBase64Url(QByteArray text) {
    while (text.size() % 4 != 0) text.append('=');
    QByteArray out;
    out.reserve(text.size() / 4 * 3);
    for (qsizetype i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int values[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            if (c == '=') {
                // A text one character too long, such as "TWFuT", was filled up with three "=" and
                // fails here at k = 1: a single character carries six bits, too few for a byte.
                if (!last || k < 2) return std::nullopt;
                ++pad;
                values[k] = 0;
                continue;
            }
            if (pad > 0) return std::nullopt; // data after padding
            values[k] = base64Value(c);
            if (values[k] < 0) return std::nullopt;
        }
        // Four values of six bits make 24 bits, or three bytes, less one byte per padding
        // character. "TWE=" has the values 19, 22, 4 and 0, which give 0x4D6100; with one pad only
        // 0x4D and 0x61 are written, the text "Ma".
        const quint32 group = (quint32(values[0]) << 18) | (quint32(values[1]) << 12) | (quint32(values[2]) << 6) |
                              quint32(values[3]);
        out.append(char((group >> 16) & 0xFF));
        if (pad < 2) out.append(char((group >> 8) & 0xFF));
        if (pad < 1) out.append(char(group & 0xFF));
    }
    return out;
}

// These deleters let verifyEd25519 return early from any step without leaking the OpenSSL objects.
struct EvpKeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct EvpMdCtxFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

} // namespace

QByteArray DevUnlockPayload::canonicalBytes() const {
    // nlohmann's compact writer escapes exactly '"', '\' and the control
    // characters (short forms for \b \t \n \f \r, else lower-case \u00xx) and
    // writes every other character raw, which is the form tokens are signed in.
    nlohmann::ordered_json object;
    // ordered_json writes fields in the order they are added, and that order is part of the signed
    // form, for example {"v":1,"kid":"k1","sub":"dev","iat":100,"exp":200}. Reordering these
    // lines, or using the sorting json type, would make verify refuse tokens it accepts now.
    object["v"] = v;
    object["kid"] = kid.toStdString();
    object["sub"] = sub.toStdString();
    object["iat"] = iat.seconds();
    object["exp"] = exp.seconds();
    return QByteArray::fromStdString(object.dump());
}

// Surrounding blanks and upper case are accepted, and the digits are lowered first so that isHex
// needs only a to f. Each pair becomes one byte, "0A" giving 10, so 64 digits make the 32 bytes
// verifyEd25519 asks for.
QByteArray devUnlockKeyBytesFromHex(const QString& text) {
    const QString hex = text.trimmed().toLower();
    if (hex.size() != 64) throw DevUnlockKeyFormatError("Ed25519 keys must contain 64 hex characters");
    QByteArray bytes;
    bytes.reserve(32);
    for (int i = 0; i < 64; i += 2) {
        bool ok = false;
        const uint value = QStringView(hex).mid(i, 2).toUInt(&ok, 16);
        // toUInt accepts a sign or blanks; a key digit pair must be two hex digits.
        const auto isHex = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); };
        if (!ok || !isHex(hex[i]) || !isHex(hex[i + 1])) {
            throw DevUnlockKeyFormatError("Invalid radix-16 number: " + hex.mid(i, 2).toStdString());
        }
        bytes.append(char(value));
    }
    return bytes;
}

// When an id occurs twice, the later key replaces the earlier one.
DevUnlockKeysById devUnlockKeysById(const std::vector<DevUnlockPublicKey>& keys) {
    DevUnlockKeysById byId;
    for (const auto& key : keys) byId[key.id] = key.bytes;
    return byId;
}

// Every failure, from a wrong size to a key OpenSSL refuses, comes back as false. The size check
// must stay first, because the key is then read as exactly 32 bytes.
bool DevUnlockTokenCodec::verifyEd25519(const QByteArray& publicKey, const QByteArray& message,
                                        const QByteArray& signature) {
    if (publicKey.size() != 32 || signature.size() != 64) return false;
    std::unique_ptr<EVP_PKEY, EvpKeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()), 32));
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, EvpMdCtxFree> ctx(EVP_MD_CTX_new());
    // The digest argument stays null because Ed25519 does its own hashing, and the message is
    // verified in one call instead of by updates.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
    // Only 1 means a good signature; errors may be negative, so the result must not be used as a
    // plain truth value.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char*>(message.constData()),
                            size_t(message.size())) == 1;
}

DevUnlockValidation DevUnlockTokenCodec::verify(const DevUnlockKeysById& keys, const QString& token) const {
    const QString trimmed = token.trimmed();
    if (trimmed.isEmpty()) return DevUnlockValidation::failed("Token is empty");
    // Checked before splitting and decoding, which bounds the work a long input can cause.
    if (trimmed.size() > kMaxTokenLength) return DevUnlockValidation::failed("Token is too long");

    const QStringList parts = trimmed.split(QLatin1Char('.'));
    // Empty parts are kept by split, so a trailing dot makes a fourth part and is refused.
    if (parts.size() != 3 || parts[0] != QLatin1String(kFormatTag)) {
        return DevUnlockValidation::failed("Invalid token format");
    }
    const auto payloadBytes = decodeBase64Url(parts[1].toUtf8());
    const auto signatureBytes = decodeBase64Url(parts[2].toUtf8());
    if (!payloadBytes || !signatureBytes) return DevUnlockValidation::failed("Invalid base64 in token");

    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoded only for the error flag: a payload that is not valid UTF-8 stops here, before it is
    // parsed.
    const QString payloadText = utf8.decode(*payloadBytes);
    Q_UNUSED(payloadText);
    if (utf8.hasError()) return DevUnlockValidation::failed("Invalid payload JSON");
    // With exceptions switched off, a syntax error gives a discarded value, which the next line
    // turns into a failure.
    nlohmann::json json = nlohmann::json::parse(payloadBytes->toStdString(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return DevUnlockValidation::failed("Invalid payload JSON");

    DevUnlockPayload payload;
    {
        const auto missing = [] { return DevUnlockValidation::failed("Missing token fields"); };
        const auto intField = [&](const char* name) -> std::optional<std::int64_t> {
            auto it = json.find(name);
            if (it == json.end() || !it->is_number_integer()) return std::nullopt;
            // Non-negative numbers are stored unsigned, and one above INT64_MAX would turn
            // negative in the conversion below. A number written as 1.0 is a float and was already
            // refused.
            if (it->is_number_unsigned() && it->get<std::uint64_t>() > std::uint64_t(INT64_MAX)) return std::nullopt;
            return it->get<std::int64_t>();
        };
        const auto textField = [&](const char* name) -> std::optional<QString> {
            auto it = json.find(name);
            if (it == json.end() || !it->is_string()) return std::nullopt;
            return QString::fromStdString(it->get<std::string>());
        };
        const auto v = intField("v");
        const auto kid = textField("kid");
        const auto sub = textField("sub");
        const auto iat = intField("iat");
        const auto exp = intField("exp");
        // Absent fields, wrong types and values out of range all share one message.
        if (!v || !kid || !sub || !iat || !exp) return missing();
        if (*v != 1) return missing();
        if (kid->isEmpty() || kid->size() > 64) return missing();
        if (sub->size() > 128 || sub->trimmed().isEmpty()) return missing();
        const auto inRange = [](std::int64_t s) { return s >= -kMaxEpochSeconds && s <= kMaxEpochSeconds; };
        // The range is checked before the values become Instants. A token must also last at least
        // one second, as exp equal to iat is refused.
        if (!inRange(*iat) || !inRange(*exp) || *exp <= *iat) return missing();
        payload.v = 1;
        payload.kid = *kid;
        payload.sub = *sub;
        payload.iat = Instant::fromSeconds(*iat);
        payload.exp = Instant::fromSeconds(*exp);
    }

    // The payload is written again from the five checked fields and must equal the received bytes.
    // Extra or repeated fields, another order, other escapes or a single blank after a colon make
    // it differ, so nothing is signed that was not also checked.
    if (payload.canonicalBytes() != *payloadBytes) return DevUnlockValidation::failed("Non-canonical payload");

    // The key id comes from a payload not yet verified, so it only selects which known key the
    // signature must fit.
    const auto key = keys.find(payload.kid);
    if (key == keys.end()) return DevUnlockValidation::failed("Unknown signing key");
    if (!verifyEd25519(key->second, *payloadBytes, *signatureBytes)) {
        return DevUnlockValidation::failed("Invalid signature");
    }

    const Instant now = m_clock->now();
    // Allows for clocks that differ a little: an iat exactly kIssuedAtSkewSeconds ahead of now
    // still passes. The time checks follow the signature, so their messages are given only for
    // tokens that a known key has signed.
    if (payload.iat > now.plusSeconds(kIssuedAtSkewSeconds)) {
        return DevUnlockValidation::failed("Token issued in the future");
    }
    if (!payload.isValidAt(now)) return DevUnlockValidation::failed("Token expired");
    return DevUnlockValidation::ok(std::move(payload));
}

// Unreadable JSON or a missing "keys" array gives an empty list and no exception; within the
// array, unusable items are skipped one by one.
std::vector<DevUnlockPublicKey> DevUnlockPublicKeysLoader::parse(const QByteArray& json) {
    std::vector<DevUnlockPublicKey> keys;
    const nlohmann::json root = nlohmann::json::parse(json.toStdString(), nullptr, false);
    if (root.is_discarded() || !root.is_object()) return keys;
    const auto list = root.find("keys");
    if (list == root.end() || !list->is_array()) return keys;
    for (const auto& item : *list) {
        if (!item.is_object()) continue;
        const auto id = item.find("id");
        const auto hex = item.find("publicKeyHex");
        if (id == item.end() || hex == item.end() || !id->is_string() || !hex->is_string()) continue;
        try {
            keys.push_back({QString::fromStdString(id->get<std::string>()),
                            devUnlockKeyBytesFromHex(QString::fromStdString(hex->get<std::string>()))});
        } catch (const DevUnlockKeyFormatError&) {
            // A malformed entry is left out; the others still count.
        }
    }
    return keys;
}

// The file is read once and later changes to it go unnoticed by this loader. A failed open throws
// before anything is cached, so the next call tries again.
std::vector<DevUnlockPublicKey> DevUnlockPublicKeysLoader::load() {
    if (m_cached) return *m_cached;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        throw DevUnlockAssetError("Unable to load asset: " + m_filePath.toStdString());
    }
    m_cached = parse(file.readAll());
    return *m_cached;
}

} // namespace velkaris
