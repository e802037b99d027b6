/*
 * Converts a filter to its stored name and back. The texts of the two functions have to match, or
 * a saved choice reads back as `all`.
 */
#include "features/todo/domain/todo_completion_filter.h"

namespace velkaris {

QString todoCompletionFilterName(TodoCompletionFilter filter) {
    switch (filter) {
    case TodoCompletionFilter::openFirst:
        return QStringLiteral("openFirst");
    case TodoCompletionFilter::open:
        return QStringLiteral("open");
    case TodoCompletionFilter::done:
        return QStringLiteral("done");
    case TodoCompletionFilter::all:
        break;
    }
    // Stands after the switch, so a value that is none of the enumerators also gets a name.
    return QStringLiteral("all");
}

TodoCompletionFilter todoCompletionFilterFromName(const QString& name) {
    if (name == QLatin1String("openFirst"))
        return TodoCompletionFilter::openFirst;
    if (name == QLatin1String("open"))
        return TodoCompletionFilter::open;
    if (name == QLatin1String("done"))
        return TodoCompletionFilter::done;
    return TodoCompletionFilter::all;
}

} // namespace velkaris
