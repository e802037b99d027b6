#pragma once

// The view the home screen opens on, kept in the preference store under
// "home_start_view". Read once when the notifier is made.

#include "core/di/notifier.h"
#include "core/settings/preference_store.h"
#include "core/settings/home_view.h"

#include <QCoroTask>

namespace velkaris {

class HomeStartViewNotifier : public ValueNotifier<HomeView> {
    Q_OBJECT
public:
    static constexpr const char* kKey = "home_start_view";

    explicit HomeStartViewNotifier(std::shared_ptr<PreferenceStore> prefs);

    // Sets the state first, then writes the view's name; completes when the
    // write has completed. A failed write leaves the state changed.
    QCoro::Task<> setStartView(HomeView view);

private:
    std::shared_ptr<PreferenceStore> m_prefs;
};

inline const Provider<HomeStartViewNotifier> homeStartViewProvider{
    "homeStartViewProvider",
    [](Ref& ref) { return std::make_shared<HomeStartViewNotifier>(ref.watch(sharedPreferencesProvider)); }};

} // namespace velkaris
