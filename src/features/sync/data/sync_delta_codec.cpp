#include "features/sync/data/sync_delta_codec.h"

#include "core/tasks/off_thread.h"
#include "core/tasks/ui_yield.h"
#include "core/backup/tarvo_file_codec.h"
#include "features/sync/data/sync_crypto_cache.h"
#include "features/sync/data/sync_file_limits.h"
#include "features/sync/domain/sync_codec_exception.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

namespace velkaris {

QCoro::Task<QByteArray> SyncDeltaCodec::encodeInBackground(SyncDelta delta, QString password,
                                                           SyncCryptoCache* cache) {
    SyncCryptoCache& keys = cache ? *cache : SyncCryptoCache::shared();
    // A chunk may carry one large attachment as base64 text: writing its
    // JSON takes tens of milliseconds per megabyte, so it runs on a worker,
    // which also lets go of the delta there. The bytes are the same.
    auto write = [delta = std::move(delta)] { return delta.toJson(); };
    QByteArray payload = co_await runOffThread(std::move(write));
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
    const TarvoFileCodec::KeyDerivation bounded = SyncFileLimits::bounded(SyncFileLimits::Kind::delta);
    QByteArray payload = co_await TarvoFileCodec::decode(std::move(bytes), password, lookup, bounded);
    // Parsing the JSON of a large chunk is as slow as writing it: a worker's job.
    auto read = [payload = std::move(payload)] { return fromPayload(payload); };
    co_return co_await runOffThread(std::move(read));
}

} // namespace velkaris
