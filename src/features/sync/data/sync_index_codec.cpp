/*
 * Turns an index into encrypted container bytes and back. Encoding pairs a file key with JSON
 * written on a worker; decoding opens the container first and then parses on a worker, so a
 * container failure comes before a JSON one.
 */
#include "features/sync/data/sync_index_codec.h"

#include "core/tasks/off_thread.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

namespace velkaris {

QString SyncIndexCodec::fileNameFor(const QString& syncInstanceKey) {
    return syncInstanceKey + QStringLiteral(".tarvoidx");
}

QCoro::Task<QByteArray> SyncIndexCodec::encode(SyncIndex index, QString password) {
    // Started before the JSON is written, so the key work need not wait for the payload. The
    // overload below takes the pending key over, and it serves this one file.
    TarvoFileCodec::PendingFileKey key = TarvoFileCodec::startBackupFileKey(password);
    auto encoding = encode(std::move(index), password, std::move(key));
    QByteArray file = co_await std::move(encoding);
    co_return file;
}

QCoro::Task<QByteArray> SyncIndexCodec::encode(SyncIndex index, QString password,
                                               TarvoFileCodec::PendingFileKey key) {
    auto write = [index = std::move(index)] { return index.toJson(); };
    QByteArray payload = co_await runOffThread(std::move(write));
    auto encoding = TarvoFileCodec::encode(std::move(payload), password, std::move(key));
    QByteArray file = co_await std::move(encoding);
    co_return file;
}

QCoro::Task<SyncIndex> SyncIndexCodec::decode(QByteArray bytes, QString password,
                                              TarvoFileCodec::KeyDerivation derive) {
    // Left empty: an index is not written under the cached sync master key, so its key has to come
    // from derive.
    TarvoFileCodec::SyncKeyLookup noLookup;
    QByteArray payload =
        co_await TarvoFileCodec::decode(std::move(bytes), password, std::move(noLookup), std::move(derive));
    auto read = [payload = std::move(payload)] {
        const nlohmann::ordered_json json = JsonFields::parse(payload);
        if (!json.is_object())
            throw JsonFormatException("a sync index must be a JSON object");
        return SyncIndex::fromJson(json);
    };
    co_return co_await runOffThread(std::move(read));
}

} // namespace velkaris
