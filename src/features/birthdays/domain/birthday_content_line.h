#pragma once

// One person read from a birthday entry: a name, the birth date when one is
// written, and the group written after the date.

#include <QDate>
#include <QString>

#include <optional>

namespace velkaris {

struct BirthdayContentLine {
    QString name;
    std::optional<QDate> birthDate;
    std::optional<QString> category;
    bool operator==(const BirthdayContentLine&) const = default;
};

} // namespace velkaris
