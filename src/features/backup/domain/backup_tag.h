#pragma once

// One tag record of a bundle: the name as the sender stored it.

#include <QString>

#include <cstdint>

namespace velkaris {

struct BackupTag {
    std::int64_t id = 0;
    QString name;
};

} // namespace velkaris
