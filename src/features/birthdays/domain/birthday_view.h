#pragma once

// One birthday as the birthday list shows it: a line of an entry tagged
// "BIRTHDAY" or "GEBURTSTAG".

#include <QString>

#include <cstdint>

namespace velkaris {

struct BirthdayView {
    std::int64_t entryId = 0;
    QString line;
    bool operator==(const BirthdayView&) const = default;
};

} // namespace velkaris
