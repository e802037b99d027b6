#pragma once

// The birthday list's filter: all, this month or the next seven days, kept
// under "birthdays_list_filter" by its value name. An unknown name, one in
// another case, or a value of another type reads as the full list.

#include "core/di/notifier.h"
#include "core/settings/preference_store.h"
#include "features/birthdays/domain/birthday_view_rules.h"

#include <QCoroTask>

namespace velkaris {

class BirthdayListFilterNotifier : public ValueNotifier<BirthdayListFilter> {
    Q_OBJECT
public:
    static constexpr const char* kKey = "birthdays_list_filter";
    explicit BirthdayListFilterNotifier(std::shared_ptr<PreferenceStore> prefs);

    // Sets the state first, so the list changes at once, then stores it.
    QCoro::Task<> setFilter(BirthdayListFilter filter);

private:
    static BirthdayListFilter readFilter(const PreferenceStore& prefs);
    std::shared_ptr<PreferenceStore> m_prefs;
};

inline const Provider<BirthdayListFilterNotifier> birthdayListFilterProvider{
    "birthdayListFilterProvider", [](Ref& ref) {
        return std::make_shared<BirthdayListFilterNotifier>(ref.watch(sharedPreferencesProvider));
    }};

} // namespace velkaris
