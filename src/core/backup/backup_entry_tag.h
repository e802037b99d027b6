#pragma once

// One entry-tag link of a bundle; both ids refer to rows of the same bundle.

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace velkaris {

class CanonicalJsonWriter;

struct BackupEntryTag {
    std::int64_t entryId = 0;
    std::int64_t tagId = 0;

    void writeJson(CanonicalJsonWriter& out) const;
    static BackupEntryTag fromJson(const nlohmann::ordered_json& json);

    bool operator==(const BackupEntryTag&) const = default;
};

} // namespace velkaris
