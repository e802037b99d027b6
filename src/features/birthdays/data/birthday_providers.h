#pragma once

// The birthday list's switch, its entries and the birthdays read from them,
// as the home screen reads them.

#include "core/di/stream_provider.h"
#include "core/entry/entry_stream_providers.h"
#include "core/settings/display_preferences.h"
#include "features/birthdays/domain/birthday_view_rules.h"
#include "shared/utils/clock.h"

#include <vector>

namespace velkaris {

class BirthdaysListEnabledNotifier : public BoolPreferenceNotifier {
    Q_OBJECT
public:
    static constexpr const char* kKey = "birthdays_list_enabled";
    explicit BirthdaysListEnabledNotifier(std::shared_ptr<PreferenceStore> prefs)
        : BoolPreferenceNotifier(std::move(prefs), QString::fromLatin1(kKey), false) {}
};

inline const Provider<BirthdaysListEnabledNotifier> birthdaysListEnabledProvider{
    "birthdaysListEnabledProvider", [](Ref& ref) {
        return std::make_shared<BirthdaysListEnabledNotifier>(ref.watch(sharedPreferencesProvider));
    }};

using BirthdayViewList = std::vector<BirthdayView>;

// True when one of the tags, trimmed and upper-cased, is "BIRTHDAY" or "GEBURTSTAG".
bool hasBirthdayTag(const QStringList& tags);
// Birthday entries not in the trash, newest first.
EntryList birthdayEntriesOf(const EntryList& rows);
// The birthdays of every birthday entry, dated from today, soonest first.
BirthdayViewList birthdayViewsOf(const EntryList& birthdayEntries, const QDate& today);

inline const StreamProvider<EntryList> birthdaysEntriesProvider{
    "birthdaysEntriesProvider", [](Ref& ref) {
        std::function<EntryList(const EntryList&)> pick = [](const EntryList& rows) {
            return birthdayEntriesOf(rows);
        };
        return mapStream<EntryList, EntryList>(ref.watch(allEntriesProvider), pick);
    }};

inline const StreamProvider<BirthdayViewList> birthdayViewsProvider{
    "birthdayViewsProvider", [](Ref& ref) {
        std::shared_ptr<Clock> clock = ref.watch(clockProvider);
        std::function<BirthdayViewList(const EntryList&)> read = [clock](const EntryList& rows) {
            return birthdayViewsOf(rows, clock->now().toUtcDateTime().toLocalTime().date());
        };
        return mapStream<BirthdayViewList, EntryList>(ref.watch(birthdaysEntriesProvider), read);
    }};

} // namespace velkaris
