#pragma once

// One message of a Wi-Fi session: its type and the whole JSON object it was
// read from or is sent as ("type" included). The constructors write the
// exchanged text with the canonical writer; the readers are lenient where
// the protocol allows (a missing list is empty) and strict where a wrong
// shape would mislead (a manifest entry that is not a file listing).

#include "features/sync/domain/entry_catalog.h"
#include "features/sync/domain/lan_qr_payload.h"
#include "features/sync/domain/sync_file_meta.h"
#include "shared/utils/instant.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <vector>

namespace velkaris {

class LanSyncMessage {
public:
    using Json = nlohmann::ordered_json;

    static LanSyncMessage hello(const QString& deviceId, const QString& deviceLabel, const QString& pairingSecret,
                                const QString& sessionId);
    static LanSyncMessage helloOk();
    // "pairing_failed" unless another code is given.
    static LanSyncMessage error(const QString& code = QStringLiteral("pairing_failed"));
    static LanSyncMessage catalog(const EntryCatalog& catalog);
    static LanSyncMessage manifest(const std::vector<SyncFileMeta>& files);
    static LanSyncMessage request(const QStringList& fileNames);
    static LanSyncMessage fileMeta(const SyncFileMeta& meta);
    static LanSyncMessage done();
    // Fails with LanMessageTypeException when `json` is not an object with a
    // text "type".
    static LanSyncMessage fromJson(Json json);
    // A received frame's text. Not UTF-8 or not JSON: LanMessageFormatException;
    // not an object with a text "type": LanMessageTypeException.
    static LanSyncMessage decode(const QByteArray& utf8);

    const QString& type() const { return m_type; }
    const Json& json() const { return m_json; }
    // The text sent on the channel.
    QByteArray encoded() const;

    // "code", or "unknown" when there is none.
    QString errorCode() const;
    // "fileNames" as texts; empty when absent.
    QStringList requestedFileNames() const;
    // "files" as file listings; empty when absent. A listing of the wrong
    // shape fails with JsonFormatException.
    std::vector<SyncFileMeta> manifestFiles() const;
    // The catalog of "fingerprints", "entriesByUuid" and
    // "attachmentDigestsByUuid"; missing or non-object members give empty ones.
    EntryCatalog entryCatalog() const;

private:
    LanSyncMessage(QString type, Json json, QByteArray encoded)
        : m_type(std::move(type)), m_json(std::move(json)), m_encoded(std::move(encoded)) {}
    static LanSyncMessage written(const QByteArray& canonical);

    QString m_type;
    Json m_json;
    QByteArray m_encoded;
};

// Whether a client's first message may open a session with the host of
// `payload`: the code is not expired, it is a "hello", its session id and
// pairing secret are the code's, and it comes from another device than the
// host itself.
bool validateLanHello(const LanSyncMessage& message, const LanQrPayload& payload, Instant now);

} // namespace velkaris
