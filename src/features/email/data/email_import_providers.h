#pragma once

// E-mail import as the rest of the application sees it: the two switches
// (written through to the preference store), the queue of e-mails waiting
// for approval and its length for the app menu.

#include "core/di/notifier.h"
#include "core/settings/display_preferences.h"
#include "features/email/data/email_preferences.h"
#include "features/email/data/pending_email_store.h"

#include <vector>

namespace velkaris {

class EmailImportEnabledNotifier : public BoolPreferenceNotifier {
    Q_OBJECT
public:
    explicit EmailImportEnabledNotifier(const std::shared_ptr<EmailPreferences>& prefs)
        : BoolPreferenceNotifier(prefs->store(), EmailPreferences::kEnabled, false) {}
};

class EmailAutoImportNotifier : public BoolPreferenceNotifier {
    Q_OBJECT
public:
    explicit EmailAutoImportNotifier(const std::shared_ptr<EmailPreferences>& prefs)
        : BoolPreferenceNotifier(prefs->store(), EmailPreferences::kAutoImport, false) {}

    QCoro::Task<> setAutoImport(bool autoImport) { return setEnabled(autoImport); }
};

inline const Provider<EmailImportEnabledNotifier> emailImportEnabledProvider{
    "emailImportEnabledProvider",
    [](Ref& ref) { return std::make_shared<EmailImportEnabledNotifier>(ref.watch(emailPreferencesProvider)); }};

inline const Provider<EmailAutoImportNotifier> emailAutoImportProvider{
    "emailAutoImportProvider",
    [](Ref& ref) { return std::make_shared<EmailAutoImportNotifier>(ref.watch(emailPreferencesProvider)); }};

// The queue, each record refreshed; rebuilt whenever the queue changes (the
// first read starts reading the queue and gives the empty list until then).
using PendingEmailImportList = std::vector<PendingEmailImport>;
inline const Provider<PendingEmailImportList> pendingEmailImportsProvider{
    "pendingEmailImportsProvider", [](Ref& ref) {
        const auto store = ref.watchState(pendingEmailStoreProvider);
        store->ensureLoading();
        return std::make_shared<PendingEmailImportList>(store->records());
    }};

inline const Provider<ValueNotifier<int>> pendingEmailCountProvider{
    "pendingEmailCountProvider", [](Ref& ref) {
        return std::make_shared<ValueNotifier<int>>(int(ref.watch(pendingEmailImportsProvider)->size()));
    }};

} // namespace velkaris
