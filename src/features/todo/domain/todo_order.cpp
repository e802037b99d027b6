/*
 * Moves ids within an arrangement and converts it to and from its stored texts. The functions
 * leave their argument alone and return a new list, so the caller has to keep the result.
 */
#include "features/todo/domain/todo_order.h"

namespace velkaris {
namespace todo_order_detail {

TodoOrder moveRelativeTo(const TodoOrder& order, std::int64_t id, std::int64_t target, bool after) {
    const auto has = [&](std::int64_t value) {
        return std::find(order.begin(), order.end(), value) != order.end();
    };
    // With both ids known to be present, neither search below can stop at end(), and `at + 1`
    // stays valid.
    if (id == target || !has(id) || !has(target))
        return order;
    TodoOrder moved = order;
    moved.erase(std::find(moved.begin(), moved.end(), id));
    // Searched only after the erase, which shifts later positions: in {1, 2, 3}, moving 1 after 3
    // gives {2, 3, 1}.
    const auto at = std::find(moved.begin(), moved.end(), target);
    moved.insert(after ? at + 1 : at, id);
    return moved;
}

} // namespace todo_order_detail

TodoOrder todoOrderMoveToEnd(const TodoOrder& order, std::int64_t id) {
    TodoOrder moved = order;
    const auto at = std::find(moved.begin(), moved.end(), id);
    if (at == moved.end())
        return moved;
    moved.erase(at);
    moved.push_back(id);
    return moved;
}

TodoOrder todoOrderMoveAfter(const TodoOrder& order, std::int64_t id, std::int64_t target) {
    return todo_order_detail::moveRelativeTo(order, id, target, true);
}

TodoOrder todoOrderMoveBefore(const TodoOrder& order, std::int64_t id, std::int64_t target) {
    return todo_order_detail::moveRelativeTo(order, id, target, false);
}

TodoOrder todoOrderFromStored(const QStringList& stored) {
    TodoOrder order;
    for (const QString& text : stored) {
        bool ok = false;
        // A number outside the 64-bit range fails here too and is skipped.
        const qlonglong id = text.toLongLong(&ok);
        if (ok)
            order.push_back(id);
    }
    return order;
}

QStringList todoOrderToStored(const TodoOrder& order) {
    QStringList stored;
    for (const std::int64_t id : order)
        stored.append(QString::number(id));
    return stored;
}

} // namespace velkaris
