#pragma once

// The e-mail inbox as the app menu sees it: the import switch and the number
// of e-mails waiting for approval.

#include "core/di/notifier.h"
#include "core/settings/display_preferences.h"

namespace velkaris {

class EmailImportEnabledNotifier : public BoolPreferenceNotifier {
    Q_OBJECT
public:
    static constexpr const char* kKey = "email_import_enabled";
    explicit EmailImportEnabledNotifier(std::shared_ptr<PreferenceStore> prefs)
        : BoolPreferenceNotifier(std::move(prefs), QString::fromLatin1(kKey), false) {}
};

inline const Provider<EmailImportEnabledNotifier> emailImportEnabledProvider{
    "emailImportEnabledProvider",
    [](Ref& ref) { return std::make_shared<EmailImportEnabledNotifier>(ref.watch(sharedPreferencesProvider)); }};

// Nothing is queued until the inbox import keeps its pending list; the import
// replaces the count whenever that list changes.
inline const Provider<ValueNotifier<int>> pendingEmailCountProvider{
    "pendingEmailCountProvider", [](Ref&) { return std::make_shared<ValueNotifier<int>>(0); }};

} // namespace velkaris
