/*
 * Loads the completion filter at construction and writes it back in setFilter, where a failed
 * write does not undo the new filter.
 */
#include "features/todo/data/todo_completion_filter_notifier.h"

#include "features/todo/data/todo_preference_read.h"

namespace velkaris {

TodoCompletionFilterNotifier::TodoCompletionFilterNotifier(std::shared_ptr<PreferenceStore> prefs)
    : ValueNotifier<TodoCompletionFilter>(TodoCompletionFilter::all), m_prefs(std::move(prefs)) {
    const QString key = QString::fromLatin1(kKey);
    const auto stored = todo_prefs::readLenient(key, [&] { return m_prefs->getString(key); });
    // A missing and a mistyped preference both become an empty name, so the name lookup, not the
    // `all` given to the base, settles the starting filter.
    m_state = todoCompletionFilterFromName(stored.value_or(QString()));
}

QCoro::Task<bool> TodoCompletionFilterNotifier::setFilter(TodoCompletionFilter filter) {
    setState(filter);
    co_return m_prefs->setString(QString::fromLatin1(kKey), todoCompletionFilterName(filter));
}

} // namespace velkaris
