#pragma once

// The map tab's two stored choices: the representation the user picked last
// ("map_representation") and the representations enabled in settings
// ("map_representations_enabled"). Each is read once, when first watched;
// afterwards it changes only through its notifier, which sets its value
// (watchers rebuild at once) and then writes the key.

#include "core/di/notifier.h"
#include "core/settings/preference_store.h"
#include "features/mindmap/domain/map_representation.h"

#include <QCoroTask>

#include <memory>

namespace velkaris {

class MapRepresentationNotifier : public ValueNotifier<MapRepresentation> {
    Q_OBJECT
public:
    explicit MapRepresentationNotifier(std::shared_ptr<PreferenceStore> prefs);
    // Stores the member name; never checks the enabled set.
    QCoro::Task<> setRepresentation(MapRepresentation representation);

private:
    std::shared_ptr<PreferenceStore> m_prefs;
};

class EnabledMapRepresentationsNotifier : public ValueNotifier<MapRepresentationSet> {
    Q_OBJECT
public:
    explicit EnabledMapRepresentationsNotifier(std::shared_ptr<PreferenceStore> prefs);
    // Never removes the last enabled representation; stores the names in
    // canonical order only when the set changes.
    QCoro::Task<> setEnabled(MapRepresentation representation, bool enabled);

private:
    std::shared_ptr<PreferenceStore> m_prefs;
};

inline const Provider<MapRepresentationNotifier> mapRepresentationProvider{
    "mapRepresentationProvider", [](Ref& ref) {
        return std::make_shared<MapRepresentationNotifier>(ref.watch(sharedPreferencesProvider));
    }};

inline const Provider<EnabledMapRepresentationsNotifier> enabledMapRepresentationsProvider{
    "enabledMapRepresentationsProvider", [](Ref& ref) {
        return std::make_shared<EnabledMapRepresentationsNotifier>(ref.watch(sharedPreferencesProvider));
    }};

} // namespace velkaris
