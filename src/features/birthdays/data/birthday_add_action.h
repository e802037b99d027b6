#pragma once

// Writes a new birthday: one canonical line into the birthday entry that
// fits best, or a new birthday entry when there is none. The list then
// follows the entry store's change stream; nothing is refreshed by hand.

#include "core/di/provider_container.h"
#include "features/birthdays/domain/add_birthday_result.h"

#include <QCoroTask>

#include <cstdint>

namespace velkaris {

class BirthdayAddAction {
public:
    // Completes with the id of the entry written; a failure of the store is
    // passed on and leaves the entry as it was. `newEntryTitle` is the title
    // of an entry made for the first birthday ("Birthdays" in the interface
    // language).
    static QCoro::Task<std::int64_t> addBirthday(ProviderContainer& container, AddBirthdayResult result,
                                                 QString newEntryTitle);
};

} // namespace velkaris
