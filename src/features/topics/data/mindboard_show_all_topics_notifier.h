#pragma once

// Whether the mind board shows every topic instead of the ones that fit,
// kept under "mindboard_show_all_topics" (off unless switched on).

#include "core/settings/display_preferences.h"

namespace velkaris {

class MindboardShowAllTopicsNotifier : public BoolPreferenceNotifier {
    Q_OBJECT
public:
    static constexpr const char* kKey = "mindboard_show_all_topics";
    explicit MindboardShowAllTopicsNotifier(std::shared_ptr<PreferenceStore> prefs)
        : BoolPreferenceNotifier(std::move(prefs), QString::fromLatin1(kKey), false) {}

    // Sets the state first (the board relayouts at once), then writes the flag.
    QCoro::Task<> setShowAll(bool showAll) { return setEnabled(showAll); }
};

// Kept alive for the whole run: nothing disposes it.
inline const Provider<MindboardShowAllTopicsNotifier> mindboardShowAllTopicsProvider{
    "mindboardShowAllTopicsProvider", [](Ref& ref) {
        return std::make_shared<MindboardShowAllTopicsNotifier>(ref.read(sharedPreferencesProvider));
    }};

} // namespace velkaris
