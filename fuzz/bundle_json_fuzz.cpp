/*
 * Puts BackupBundle's JSON reader and writer through jsonRoundTrip, which aborts when a rewritten
 * bundle reads back differently.
 */
#include "core/backup/backup_bundle.h"
#include "json_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velkaris::fuzz::jsonRoundTrip(
        data, size, [](const auto& json) { return velkaris::BackupBundle::fromJson(json); },
        [](const velkaris::BackupBundle& b) { return b.toJson(); });
}
