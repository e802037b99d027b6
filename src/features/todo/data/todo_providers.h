#pragma once

// The to-do list's switch and its entries, as the home screen reads them.

#include "core/di/stream_provider.h"
#include "core/entry/entry_stream_providers.h"
#include "core/settings/display_preferences.h"

namespace velkaris {

class TodoListEnabledNotifier : public BoolPreferenceNotifier {
    Q_OBJECT
public:
    static constexpr const char* kKey = "todo_list_enabled";
    explicit TodoListEnabledNotifier(std::shared_ptr<PreferenceStore> prefs)
        : BoolPreferenceNotifier(std::move(prefs), QString::fromLatin1(kKey), false) {}
};

// Logs a stored "todo_list_enabled" of another type (it then reads as off).
void noteMistypedTodoListSwitch(const PreferenceStore& prefs);

inline const Provider<TodoListEnabledNotifier> todoListEnabledProvider{
    "todoListEnabledProvider", [](Ref& ref) {
        std::shared_ptr<PreferenceStore> prefs = ref.watch(sharedPreferencesProvider);
        noteMistypedTodoListSwitch(*prefs);
        return std::make_shared<TodoListEnabledNotifier>(std::move(prefs));
    }};

// Entries tagged "TODO" and not in the trash, newest created first.
EntryList todoEntriesOf(const EntryList& rows);

inline const StreamProvider<EntryList> todoEntriesProvider{
    "todoEntriesProvider", [](Ref& ref) {
        std::function<EntryList(const EntryList&)> pick = [](const EntryList& rows) {
            return todoEntriesOf(rows);
        };
        return mapStream<EntryList, EntryList>(ref.watch(allEntriesProvider), pick);
    }};

} // namespace velkaris
