#pragma once

// The pulse window the user chose: read once from "interest_pulse_window"
// when first watched; `setWindow` changes it at once (watchers rebuild) and
// then stores its name.

#include "core/di/notifier.h"
#include "core/settings/preference_store.h"
#include "features/interest_pulse/domain/interest_pulse_windows.h"

#include <QCoroTask>

#include <memory>

namespace velkaris {

class InterestPulseWindowNotifier : public ValueNotifier<InterestPulseWindow> {
    Q_OBJECT
public:
    explicit InterestPulseWindowNotifier(std::shared_ptr<PreferenceStore> prefs);
    QCoro::Task<> setWindow(InterestPulseWindow window);

private:
    std::shared_ptr<PreferenceStore> m_prefs;
};

inline const Provider<InterestPulseWindowNotifier> interestPulseWindowProvider{
    "interestPulseWindowProvider", [](Ref& ref) {
        return std::make_shared<InterestPulseWindowNotifier>(ref.watch(sharedPreferencesProvider));
    }};

} // namespace velkaris
