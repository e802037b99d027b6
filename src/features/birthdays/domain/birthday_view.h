#pragma once

// One row of the birthday list: a person read from a birthday entry, with
// the next birthday, the days until it and the age then, all fixed from the
// day the row was made.

#include "core/entry/entry_with_tags.h"

#include <QDate>
#include <QString>

#include <memory>
#include <optional>

namespace velkaris {

struct BirthdayView {
    std::shared_ptr<const EntryWithTags> entry;
    QString name;
    // Position among the entry's birthdays; with the entry's id it names the row.
    int lineIndex = 0;
    std::optional<QDate> birthDate;
    std::optional<QDate> nextOccurrence;
    std::optional<int> daysUntil;
    std::optional<int> ageTurning;
    std::optional<QString> category;
    // Rows of a fresh read hold fresh entries, so a rebuilt list always
    // counts as changed.
    bool operator==(const BirthdayView&) const = default;
};

} // namespace velkaris
