#pragma once

// The completion filter of the to-do screen, read once from the preference
// "todo_completion_filter" and then held in memory.

#include "core/di/notifier.h"
#include "core/settings/preference_store.h"
#include "features/todo/domain/todo_completion_filter.h"

#include <QCoroTask>

#include <memory>

namespace velkaris {

class TodoCompletionFilterNotifier : public ValueNotifier<TodoCompletionFilter> {
    Q_OBJECT
public:
    static constexpr const char* kKey = "todo_completion_filter";
    explicit TodoCompletionFilterNotifier(std::shared_ptr<PreferenceStore> prefs);

    // Takes the filter at once, then stores its name; completes with whether
    // the store wrote it.
    QCoro::Task<bool> setFilter(TodoCompletionFilter filter);

private:
    std::shared_ptr<PreferenceStore> m_prefs;
};

inline const Provider<TodoCompletionFilterNotifier> todoCompletionFilterProvider{
    "todoCompletionFilterProvider", [](Ref& ref) {
        return std::make_shared<TodoCompletionFilterNotifier>(ref.watch(sharedPreferencesProvider));
    }};

} // namespace velkaris
