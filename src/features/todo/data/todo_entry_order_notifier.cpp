/*
 * Restores the card order at construction, empty when missing or mistyped, and stores each order
 * given to setOrder.
 */
#include "features/todo/data/todo_entry_order_notifier.h"

#include "features/todo/data/todo_preference_read.h"

namespace velkaris {

TodoEntryOrderNotifier::TodoEntryOrderNotifier(std::shared_ptr<PreferenceStore> prefs)
    : m_prefs(std::move(prefs)) {
    const QString key = QString::fromLatin1(kKey);
    const auto stored = todo_prefs::readLenient(key, [&] { return m_prefs->getStringList(key); });
    m_state = stored ? todoOrderFromStored(*stored) : TodoOrder{};
}

QCoro::Task<bool> TodoEntryOrderNotifier::setOrder(TodoOrder order) {
    // Passes a copy because the write below still needs `order`; moving it here could store an
    // emptied list.
    setState(order);
    co_return m_prefs->setStringList(QString::fromLatin1(kKey), todoOrderToStored(order));
}

} // namespace velkaris
