#pragma once

// Whether the birthday list is offered (home shortcut and menu): off until
// switched on. A stored value of another type reads as off and is logged.

#include "core/settings/display_preferences.h"

namespace velkaris {

class BirthdaysListEnabledNotifier : public BoolPreferenceNotifier {
    Q_OBJECT
public:
    static constexpr const char* kKey = "birthdays_list_enabled";
    explicit BirthdaysListEnabledNotifier(std::shared_ptr<PreferenceStore> prefs);
};

inline const Provider<BirthdaysListEnabledNotifier> birthdaysListEnabledProvider{
    "birthdaysListEnabledProvider", [](Ref& ref) {
        return std::make_shared<BirthdaysListEnabledNotifier>(ref.watch(sharedPreferencesProvider));
    }};

} // namespace velkaris
