#pragma once

// The user's arrangement of the to-do cards: a list of entry ids, stored as
// decimal texts. Cards never arranged (usually new entries) stand on top.

#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace velkaris {

using TodoOrder = std::vector<std::int64_t>;

// Items whose id is not in the order first, in their incoming order, then the
// others by their position in the order (a repeated id keeps its first
// position). Ids of the order that match no item are ignored.
template <typename List, typename IdOf>
List sortByTodoOrder(const List& items, const TodoOrder& order, IdOf idOf) {
    if (order.empty())
        return items;
    std::unordered_map<std::int64_t, std::size_t> position;
    for (std::size_t i = 0; i < order.size(); ++i)
        position.emplace(order[i], i);
    List unarranged;
    List arranged;
    for (const auto& item : items) {
        if (position.count(idOf(item)))
            arranged.push_back(item);
        else
            unarranged.push_back(item);
    }
    std::stable_sort(arranged.begin(), arranged.end(), [&](const auto& a, const auto& b) {
        return position.at(idOf(a)) < position.at(idOf(b));
    });
    for (const auto& item : arranged)
        unarranged.push_back(item);
    return unarranged;
}

// The first occurrence of `id` moved to the end; an unchanged copy when the
// id is not in the order.
TodoOrder todoOrderMoveToEnd(const TodoOrder& order, std::int64_t id);
// `id` placed right after / before the first occurrence of `target`; an
// unchanged copy when either is missing or they are the same.
TodoOrder todoOrderMoveAfter(const TodoOrder& order, std::int64_t id, std::int64_t target);
TodoOrder todoOrderMoveBefore(const TodoOrder& order, std::int64_t id, std::int64_t target);

// The stored texts read back: an element that is no decimal integer is
// skipped, the others keep their order.
TodoOrder todoOrderFromStored(const QStringList& stored);
QStringList todoOrderToStored(const TodoOrder& order);

} // namespace velkaris
