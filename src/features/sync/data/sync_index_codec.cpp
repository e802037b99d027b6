#include "features/sync/data/sync_index_codec.h"

#include "features/backup/data/tarvo_file_codec.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

namespace velkaris {

QString SyncIndexCodec::fileNameFor(const QString& syncInstanceKey) {
    return syncInstanceKey + QStringLiteral(".tarvoidx");
}

QCoro::Task<QByteArray> SyncIndexCodec::encode(SyncIndex index, QString password) {
    co_return co_await TarvoFileCodec::encode(index.toJson(), password);
}

QCoro::Task<SyncIndex> SyncIndexCodec::decode(QByteArray bytes, QString password) {
    const QByteArray payload = co_await TarvoFileCodec::decode(std::move(bytes), password);
    const nlohmann::ordered_json json = JsonFields::parse(payload);
    if (!json.is_object())
        throw JsonFormatException("a sync index must be a JSON object");
    co_return SyncIndex::fromJson(json);
}

} // namespace velkaris
