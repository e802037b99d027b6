#include "features/sync/data/sync_index_codec.h"

#include "core/tasks/off_thread.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

namespace velkaris {

QString SyncIndexCodec::fileNameFor(const QString& syncInstanceKey) {
    return syncInstanceKey + QStringLiteral(".tarvoidx");
}

QCoro::Task<QByteArray> SyncIndexCodec::encode(SyncIndex index, QString password) {
    auto write = [index = std::move(index)] { return index.toJson(); };
    QByteArray payload = co_await runOffThread(std::move(write));
    co_return co_await TarvoFileCodec::encode(std::move(payload), password);
}

QCoro::Task<SyncIndex> SyncIndexCodec::decode(QByteArray bytes, QString password,
                                              TarvoFileCodec::KeyDerivation derive) {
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
