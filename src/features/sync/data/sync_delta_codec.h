#pragma once

// Delta files: the delta's compact JSON in the container's sync-fast profile,
// under the password's cached sync master key. The JSON is written and read
// on workers: a chunk may carry a large attachment as base64 text. A file
// whose header asks for more key work than a delta may is refused before
// anything is derived (SyncFileLimits).

#include "features/sync/domain/sync_delta.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace velkaris {

class SyncCryptoCache;

class SyncDeltaCodec {
public:
    // `cache` defaults to the process's one cache.
    static QCoro::Task<QByteArray> encodeInBackground(SyncDelta delta, QString password,
                                                      SyncCryptoCache* cache = nullptr);
    // Container failures (TarvoFormatException) pass unchanged; a payload
    // whose "format" is not "velkaris-sync-delta" fails with
    // SyncCodecException "invalid_format"; malformed text or rows with
    // JsonFormatException.
    static QCoro::Task<SyncDelta> decode(QByteArray bytes, QString password,
                                         SyncCryptoCache* cache = nullptr);
    static QCoro::Task<SyncDelta> decodeInBackground(QByteArray bytes, QString password,
                                                     SyncCryptoCache* cache = nullptr);
    // The decrypted payload's reading step alone.
    static SyncDelta fromPayload(const QByteArray& payload);
};

} // namespace velkaris
