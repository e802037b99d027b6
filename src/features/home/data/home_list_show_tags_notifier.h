#pragma once

// Whether the rows of the home entry list show their tags, kept under
// "home_list_show_tags" (shown unless switched off).

#include "core/settings/display_preferences.h"

namespace velkaris {

class HomeListShowTagsNotifier : public BoolPreferenceNotifier {
    Q_OBJECT
public:
    static constexpr const char* kKey = "home_list_show_tags";
    explicit HomeListShowTagsNotifier(std::shared_ptr<PreferenceStore> prefs)
        : BoolPreferenceNotifier(std::move(prefs), QString::fromLatin1(kKey), true) {}

    // Sets the state first (the list redraws at once), then writes the flag.
    QCoro::Task<> setShowTags(bool show) { return setEnabled(show); }
};

inline const Provider<HomeListShowTagsNotifier> homeListShowTagsProvider{
    "homeListShowTagsProvider",
    [](Ref& ref) { return std::make_shared<HomeListShowTagsNotifier>(ref.watch(sharedPreferencesProvider)); }};

} // namespace velkaris
