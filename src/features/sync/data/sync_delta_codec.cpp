#include "features/sync/data/sync_delta_codec.h"

#include "core/tasks/ui_yield.h"
#include "features/backup/data/tarvo_file_codec.h"
#include "features/sync/data/sync_crypto_cache.h"
#include "features/sync/domain/sync_codec_exception.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

namespace velkaris {

QCoro::Task<QByteArray> SyncDeltaCodec::encodeInBackground(SyncDelta delta, QString password,
                                                           SyncCryptoCache* cache) {
    SyncCryptoCache& keys = cache ? *cache : SyncCryptoCache::shared();
    QByteArray payload = delta.toJson();
    co_await yieldToUi(UiYieldPriority::interactive);
    const QByteArray key = co_await keys.masterKey(password);
    co_return co_await TarvoFileCodec::encodeSyncDelta(std::move(payload), password, key);
}

QCoro::Task<SyncDelta> SyncDeltaCodec::decode(QByteArray bytes, QString password, SyncCryptoCache* cache) {
    co_return co_await decodeInBackground(std::move(bytes), std::move(password), cache);
}

SyncDelta SyncDeltaCodec::fromPayload(const QByteArray& payload) {
    const nlohmann::ordered_json json = JsonFields::parse(payload);
    if (!json.is_object())
        throw JsonFormatException("a sync delta must be a JSON object");
    const auto* format = JsonFields::find(json, "format");
    if (!format || !format->is_string() || format->get_ref<const std::string&>() != "velkaris-sync-delta")
        throw SyncCodecException("invalid_format");
    return SyncDelta::fromJson(json);
}

QCoro::Task<SyncDelta> SyncDeltaCodec::decodeInBackground(QByteArray bytes, QString password,
                                                          SyncCryptoCache* cache) {
    SyncCryptoCache* keys = cache ? cache : &SyncCryptoCache::shared();
    co_await yieldToUi(UiYieldPriority::interactive);
    TarvoFileCodec::SyncKeyLookup lookup = [keys](QString pw) { return keys->masterKey(std::move(pw)); };
    const TarvoFileCodec::KeyDerivation plainDerivation;
    const QByteArray payload = co_await TarvoFileCodec::decode(std::move(bytes), password, lookup, plainDerivation);
    co_return fromPayload(payload);
}

} // namespace velkaris
