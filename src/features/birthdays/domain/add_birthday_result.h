#pragma once

// What the add dialog hands back: one person to add.

#include <QDate>
#include <QString>

#include <optional>

namespace velkaris {

struct AddBirthdayResult {
    // Trimmed, never empty.
    QString name;
    QDate birthDate;
    // Trimmed; none when the group was left blank.
    std::optional<QString> category;
    bool operator==(const AddBirthdayResult&) const = default;
};

} // namespace velkaris
