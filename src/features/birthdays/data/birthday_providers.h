#pragma once

// The birthday list's switch, its entries and the birthdays read from them,
// as the home screen reads them.

#include "core/di/stream_provider.h"
#include "core/entry/entry_stream_providers.h"
#include "core/settings/display_preferences.h"
#include "features/birthdays/domain/birthday_view.h"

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
    "birthdaysListEnabledProvider",
    [](Ref& ref) { return std::make_shared<BirthdaysListEnabledNotifier>(ref.watch(sharedPreferencesProvider)); }};

using BirthdayViewList = std::vector<BirthdayView>;

// True when one of the tags, trimmed and upper-cased, is "BIRTHDAY" or "GEBURTSTAG".
bool hasBirthdayTag(const QStringList& tags);
// Birthday entries not in the trash, in the store's order.
EntryList birthdayEntriesOf(const EntryList& rows);
// One birthday per non-blank line of every birthday entry.
BirthdayViewList birthdayViewsOf(const EntryList& birthdayEntries);

inline const StreamProvider<EntryList> birthdaysEntriesProvider{
    "birthdaysEntriesProvider", [](Ref& ref) {
        std::function<EntryList(const EntryList&)> pick = [](const EntryList& rows) { return birthdayEntriesOf(rows); };
        return mapStream<EntryList, EntryList>(ref.watch(allEntriesProvider), pick);
    }};

inline const StreamProvider<BirthdayViewList> birthdayViewsProvider{
    "birthdayViewsProvider", [](Ref& ref) {
        std::function<BirthdayViewList(const EntryList&)> read = [](const EntryList& rows) {
            return birthdayViewsOf(rows);
        };
        return mapStream<BirthdayViewList, EntryList>(ref.watch(birthdaysEntriesProvider), read);
    }};

} // namespace velkaris
