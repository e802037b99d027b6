#pragma once

// Index files: the index's compact JSON in the container's backup profile
// (random salt, full key derivation, LZMA), named after the device's sync
// instance key.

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
    // Container failures (TarvoFormatException) pass unchanged; malformed
    // UTF-8 or JSON and a payload that is not an index object fail with
    // JsonFormatException.
    static QCoro::Task<SyncIndex> decode(QByteArray bytes, QString password);
};

} // namespace velkaris
