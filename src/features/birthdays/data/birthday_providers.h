#pragma once

// The birthday entries and the birthdays read from them, the list's switch
// and its filter. While private entries are locked, private birthday entries
// are left out of everything here: rows, counts, calendar marks and the
// choice of the entry a new birthday goes into.

#include "core/di/stream_provider.h"
#include "core/entry/entry_stream_providers.h"
#include "features/birthdays/data/birthday_list_filter_notifier.h"
#include "features/birthdays/data/birthdays_list_enabled_notifier.h"
#include "features/birthdays/domain/birthday_view_rules.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "shared/utils/clock.h"

#include <vector>

namespace velkaris {

using BirthdayViewList = std::vector<BirthdayView>;

// True when one of the tags, trimmed and upper-cased, is "BIRTHDAY" or
// "GEBURTSTAG"; the entry view shows such an entry's birthdays.
bool hasBirthdayTag(const QStringList& tags);
// Birthday entries not in the trash, newest first; private ones only while
// private entries are unlocked.
EntryList birthdayEntriesOf(const EntryList& rows, bool privateUnlocked);
// The birthdays of every birthday entry, dated from today, soonest first.
BirthdayViewList birthdayViewsOf(const EntryList& birthdayEntries, const QDate& today);
// The local date of the clock's reading.
QDate birthdayToday(const Clock& clock);

inline const StreamProvider<EntryList> birthdaysEntriesProvider{
    "birthdaysEntriesProvider", [](Ref& ref) {
        const bool unlocked = ref.watchState(privateSessionUnlockedProvider)->isUnlocked();
        std::function<EntryList(const EntryList&)> pick = [unlocked](const EntryList& rows) {
            return birthdayEntriesOf(rows, unlocked);
        };
        return mapStream<EntryList, EntryList>(ref.watch(allEntriesProvider), pick);
    }};

inline const StreamProvider<BirthdayViewList> birthdayViewsProvider{
    "birthdayViewsProvider", [](Ref& ref) {
        std::shared_ptr<Clock> clock = ref.watch(clockProvider);
        std::function<BirthdayViewList(const EntryList&)> read = [clock](const EntryList& rows) {
            return birthdayViewsOf(rows, birthdayToday(*clock));
        };
        return mapStream<BirthdayViewList, EntryList>(ref.watch(birthdaysEntriesProvider), read);
    }};

} // namespace velkaris
