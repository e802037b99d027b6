/*
 * Puts SyncFileMeta's JSON reader and writer through jsonRoundTrip, where input refused with a
 * JsonFormatException ends the run normally.
 */
#include "features/sync/domain/sync_file_meta.h"
#include "json_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velkaris::fuzz::jsonRoundTrip(
        data, size, [](const auto& json) { return velkaris::SyncFileMeta::fromJson(json); },
        [](const velkaris::SyncFileMeta& meta) { return meta.toJson(); });
}
