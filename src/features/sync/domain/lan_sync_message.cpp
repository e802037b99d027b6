/*
 * Builds, parses and reads the messages of a Wi-Fi session. The builders write canonical text and
 * pass it through written to decode, the same path a received frame takes, so type, JSON object
 * and exact bytes come from one text. The readers look their members up in the stored JSON at each
 * call and keep no result. validateLanHello uses that JSON to decide whether a first message fits
 * the host's code.
 */
#include "features/sync/domain/lan_sync_message.h"

#include "features/sync/domain/lan_message_format_exception.h"
#include "features/sync/domain/lan_message_type_exception.h"
#include "shared/utils/canonical_json_writer.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

#include <openssl/crypto.h>

namespace velkaris {

namespace lan_message_detail {

// Leaves the object open: the caller adds its members and closes it, or, as fileMeta does, takes
// the unfinished text.
CanonicalJsonWriter& typed(CanonicalJsonWriter& out, const char16_t* type) {
    return out.beginObject().member(u"type", type);
}

QString textOf(const nlohmann::ordered_json& value) { return JsonFields::anyAsText(value); }

} // namespace lan_message_detail

namespace lmd = lan_message_detail;

LanSyncMessage LanSyncMessage::written(const QByteArray& canonical) {
    return decode(canonical);
}

LanSyncMessage LanSyncMessage::hello(const QString& deviceId, const QString& deviceLabel,
                                     const QString& pairingSecret, const QString& sessionId) {
    CanonicalJsonWriter out;
    lmd::typed(out, u"hello")
        .member(u"sessionId", sessionId)
        .member(u"pairingSecret", pairingSecret)
        .member(u"deviceId", deviceId)
        .member(u"deviceLabel", deviceLabel)
        .endObject();
    return written(out.bytes());
}

LanSyncMessage LanSyncMessage::helloOk() {
    CanonicalJsonWriter out;
    lmd::typed(out, u"hello_ok").endObject();
    return written(out.bytes());
}

LanSyncMessage LanSyncMessage::error(const QString& code) {
    CanonicalJsonWriter out;
    lmd::typed(out, u"error").member(u"code", code).endObject();
    return written(out.bytes());
}

LanSyncMessage LanSyncMessage::catalog(const EntryCatalog& catalog) {
    QStringList fingerprints = catalog.fingerprints.toList();
    // Sorted, so the list does not depend on the order in which the fingerprints were inserted.
    // The two maps below keep the catalog's own order.
    fingerprints.sort();
    CanonicalJsonWriter out(64 * (fingerprints.size() + 2 * catalog.entriesByUuid.size()) + 64);
    lmd::typed(out, u"catalog").key(u"fingerprints").beginArray();
    for (const QString& fp : fingerprints)
        out.value(fp);
    out.endArray().key(u"entriesByUuid").beginObject();
    for (const auto& [uuid, fp] : catalog.entriesByUuid)
        out.member(uuid, fp);
    out.endObject();
    // An empty digest map is left out altogether; entryCatalog reads the missing member back as an
    // empty map, so nothing is lost.
    if (!catalog.attachmentDigestsByUuid.isEmpty()) {
        out.key(u"attachmentDigestsByUuid").beginObject();
        for (const auto& [uuid, digest] : catalog.attachmentDigestsByUuid)
            out.member(uuid, digest);
        out.endObject();
    }
    out.endObject();
    return written(out.bytes());
}

LanSyncMessage LanSyncMessage::manifest(const std::vector<SyncFileMeta>& files) {
    CanonicalJsonWriter out;
    lmd::typed(out, u"manifest").key(u"files").beginArray();
    for (const SyncFileMeta& f : files)
        f.writeJson(out);
    out.endArray().endObject();
    return written(out.bytes());
}

LanSyncMessage LanSyncMessage::request(const QStringList& fileNames) {
    CanonicalJsonWriter out;
    lmd::typed(out, u"request").key(u"fileNames").beginArray();
    for (const QString& name : fileNames)
        out.value(name);
    out.endArray().endObject();
    return written(out.bytes());
}

LanSyncMessage LanSyncMessage::fileMeta(const SyncFileMeta& meta) {
    // The listing's own members after the type.
    QByteArray listing = meta.toJson();
    CanonicalJsonWriter out;
    lmd::typed(out, u"file_meta");
    QByteArray text = out.take();
    // Joins two texts: {"type":"file_meta" and a listing such as {"a":1} become
    // {"type":"file_meta","a":1}, the listing losing its opening brace. An empty listing, {}, is
    // two bytes long and has no member to follow a comma, so only the closing brace is added.
    if (listing.size() > 2)
        text += ',' + listing.mid(1);
    else
        text += '}';
    return written(text);
}

LanSyncMessage LanSyncMessage::done() {
    CanonicalJsonWriter out;
    lmd::typed(out, u"done").endObject();
    return written(out.bytes());
}

LanSyncMessage LanSyncMessage::fromJson(Json json) {
    // Every message is constructed through this check, so the readers can look up members without
    // testing for an object again.
    if (!json.is_object())
        throw LanMessageTypeException(QStringLiteral("message is not an object"));
    const auto type = json.find("type");
    if (type == json.end() || !type->is_string())
        throw LanMessageTypeException(QStringLiteral("message without a text type"));
    // The name is copied out first, because `type` points into `json`, which the next line moves
    // away.
    QString name = JsonFields::text(*type);
    // The empty bytes make encoded() write the JSON out when asked; decode replaces them with the
    // text it was given.
    return LanSyncMessage(std::move(name), std::move(json), QByteArray());
}

LanSyncMessage LanSyncMessage::decode(const QByteArray& utf8) {
    Json json;
    try {
        json = JsonFields::parse(utf8);
    } catch (const JsonFormatException&) {
        throw LanMessageFormatException(QStringLiteral("invalid_message"));
    }
    // Outside the try block, so a wrong shape reaches the caller as LanMessageTypeException and is
    // not reported as a format error.
    LanSyncMessage message = fromJson(std::move(json));
    // Keeps the received bytes, so encoded() returns them unchanged, spacing included.
    message.m_encoded = utf8;
    return message;
}

QByteArray LanSyncMessage::encoded() const {
    if (!m_encoded.isEmpty())
        return m_encoded;
    // Reached for messages made by fromJson directly. The ordered JSON type keeps the members in
    // the order they were stored.
    const std::string text = m_json.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString LanSyncMessage::errorCode() const {
    const auto code = m_json.find("code");
    // An explicit null counts as no code.
    if (code == m_json.end() || code->is_null())
        return QStringLiteral("unknown");
    return lmd::textOf(*code);
}

QStringList LanSyncMessage::requestedFileNames() const {
    QStringList out;
    const auto names = m_json.find("fileNames");
    // A member that is present but not an array also gives the empty list.
    if (names == m_json.end() || !names->is_array())
        return out;
    for (const auto& name : *names)
        out << lmd::textOf(name);
    return out;
}

std::vector<SyncFileMeta> LanSyncMessage::manifestFiles() const {
    std::vector<SyncFileMeta> out;
    const auto files = m_json.find("files");
    if (files == m_json.end() || !files->is_array())
        return out;
    // One bad listing fails the whole call; the listings read before it are not returned.
    for (const auto& f : *files)
        out.push_back(SyncFileMeta::fromJson(f));
    return out;
}

EntryCatalog LanSyncMessage::entryCatalog() const {
    EntryCatalog catalog;
    const auto fingerprints = m_json.find("fingerprints");
    if (fingerprints != m_json.end() && fingerprints->is_array())
        for (const auto& fp : *fingerprints)
            catalog.fingerprints.insert(lmd::textOf(fp));
    // Fills one map in the order of the JSON object's members and leaves it empty when the member
    // is missing or not an object.
    const auto readMap = [this](const char* key, OrderedStringMap& into) {
        const auto map = m_json.find(key);
        if (map == m_json.end() || !map->is_object())
            return;
        for (auto it = map->begin(); it != map->end(); ++it)
            into.insert(QString::fromStdString(it.key()), lmd::textOf(it.value()));
    };
    // The members are read independently: nothing here checks that a fingerprint in the map is
    // also in the list, or that both maps hold the same uuids.
    readMap("entriesByUuid", catalog.entriesByUuid);
    readMap("attachmentDigestsByUuid", catalog.attachmentDigestsByUuid);
    return catalog;
}

bool validateLanHello(const LanSyncMessage& message, const LanQrPayload& payload, Instant now) {
    // A hello that arrives exactly at expiresAt is still in time, since isExpired asks for a later
    // instant.
    if (payload.isExpired(now) || message.type() != QLatin1String("hello"))
        return false;
    // Takes only JSON strings and converts nothing, so a session id sent as the number 5 does not
    // match "5".
    const auto textMember = [&](const char* key) -> std::optional<QString> {
        const auto it = message.json().find(key);
        if (it == message.json().end() || !it->is_string())
            return std::nullopt;
        return JsonFields::text(*it);
    };
    const auto sessionId = textMember("sessionId");
    const auto secret = textMember("pairingSecret");
    const auto deviceId = textMember("deviceId");
    if (!sessionId || !secret || *sessionId != payload.sessionId)
        return false;
    // Constant time: the secret is what keeps strangers out.
    const QByteArray given = secret->toUtf8();
    const QByteArray expected = payload.pairingSecret.toUtf8();
    // The lengths are compared first because CRYPTO_memcmp reads the same number of bytes from
    // both sides and would run past a shorter one.
    if (given.size() != expected.size() || CRYPTO_memcmp(given.constData(), expected.constData(), given.size()) != 0)
        return false;
    // Refuses only the host's own id. With host "A", a hello from "A" fails, while one from "B" or
    // without a text "deviceId" passes.
    return !deviceId || *deviceId != payload.deviceId;
}

} // namespace velkaris
