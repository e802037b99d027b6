#pragma once

// Two display switches kept in the preference store: graph animations (on
// unless switched off) and trashed entries in the home views (off unless
// switched on).

#include "core/di/notifier.h"
#include "core/settings/preference_store.h"

#include <QCoroTask>

namespace velkaris {

class BoolPreferenceNotifier : public ValueNotifier<bool> {
    Q_OBJECT
public:
    BoolPreferenceNotifier(std::shared_ptr<PreferenceStore> prefs, QString key, bool fallback);

    // Sets the state, then writes the key; throws when the write fails.
    QCoro::Task<> setEnabled(bool enabled);

private:
    std::shared_ptr<PreferenceStore> m_prefs;
    QString m_key;
};

class GraphAnimationsEnabledNotifier : public BoolPreferenceNotifier {
    Q_OBJECT
public:
    static constexpr const char* kKey = "graph_animations_enabled";
    explicit GraphAnimationsEnabledNotifier(std::shared_ptr<PreferenceStore> prefs)
        : BoolPreferenceNotifier(std::move(prefs), QString::fromLatin1(kKey), true) {}
};

class ShowTrashedEntriesNotifier : public BoolPreferenceNotifier {
    Q_OBJECT
public:
    static constexpr const char* kKey = "show_trashed_entries";
    explicit ShowTrashedEntriesNotifier(std::shared_ptr<PreferenceStore> prefs)
        : BoolPreferenceNotifier(std::move(prefs), QString::fromLatin1(kKey), false) {}
};

inline const Provider<GraphAnimationsEnabledNotifier> graphAnimationsEnabledProvider{
    "graphAnimationsEnabledProvider",
    [](Ref& ref) { return std::make_shared<GraphAnimationsEnabledNotifier>(ref.watch(sharedPreferencesProvider)); }};

inline const Provider<ShowTrashedEntriesNotifier> showTrashedEntriesProvider{
    "showTrashedEntriesProvider",
    [](Ref& ref) { return std::make_shared<ShowTrashedEntriesNotifier>(ref.watch(sharedPreferencesProvider)); }};

} // namespace velkaris
