#pragma once

// Index files: the index's compact JSON in the container's backup profile
// (random salt, full key derivation, LZMA), named after the device's sync
// instance key.

#include "core/backup/tarvo_file_codec.h"
#include "features/sync/domain/sync_index.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace velkaris {

class SyncIndexCodec {
public:
    // The instance key, "." and "tarvoidx".
    static QString fileNameFor(const QString& syncInstanceKey);
    static QCoro::Task<QByteArray> encode(SyncIndex index, QString password);
    // The same with a key whose derivation was started before.
    static QCoro::Task<QByteArray> encode(SyncIndex index, QString password, TarvoFileCodec::PendingFileKey key);
    // Container failures (TarvoFormatException) pass unchanged; malformed
    // UTF-8 or JSON and a payload that is not an index object fail with
    // JsonFormatException.
    // `derive` lets a reader answer repeated derivations from a memo. The
    // JSON is written and read on a worker: an index of many thousand
    // fingerprints would otherwise hold up the interface.
    static QCoro::Task<SyncIndex> decode(QByteArray bytes, QString password,
                                         TarvoFileCodec::KeyDerivation derive = {});
};

} // namespace velkaris
