#pragma once

// One tag row of a bundle: the name as the writer stored it.

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>

namespace velkaris {

class CanonicalJsonWriter;

struct BackupTag {
    std::int64_t id = 0;
    QString name;

    void writeJson(CanonicalJsonWriter& out) const;
    static BackupTag fromJson(const nlohmann::ordered_json& json);

    bool operator==(const BackupTag&) const = default;
};

} // namespace velkaris
