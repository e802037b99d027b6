#pragma once

// The user's arrangement of the to-do cards, read once from the preference
// "todo_entry_order" and then held in memory; every change is written back.

#include "core/di/notifier.h"
#include "core/settings/preference_store.h"
#include "features/todo/domain/todo_order.h"

#include <QCoroTask>

#include <memory>

namespace velkaris {

class TodoEntryOrderNotifier : public ValueNotifier<TodoOrder> {
    Q_OBJECT
public:
    static constexpr const char* kKey = "todo_entry_order";
    explicit TodoEntryOrderNotifier(std::shared_ptr<PreferenceStore> prefs);

    // Takes the order at once, then stores it; completes with whether the
    // store wrote it. A failed write keeps the new order for this run.
    QCoro::Task<bool> setOrder(TodoOrder order);

private:
    std::shared_ptr<PreferenceStore> m_prefs;
};

inline const Provider<TodoEntryOrderNotifier> todoEntryOrderProvider{
    "todoEntryOrderProvider",
    [](Ref& ref) { return std::make_shared<TodoEntryOrderNotifier>(ref.watch(sharedPreferencesProvider)); }};

} // namespace velkaris
