#include "shared/widgets/change_listener_list.h"

#include <algorithm>

namespace velkaris {

ChangeListenerList::Id ChangeListenerList::add(Listener listener) {
    const Id id = m_nextId++;
    m_entries.push_back({id, std::move(listener)});
    return id;
}

void ChangeListenerList::remove(Id id) {
    const auto it =
        std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
    if (it != m_entries.end())
        m_entries.erase(it);
}

void ChangeListenerList::notify() const {
    // A copy: listeners may change the list, and may even destroy its owner
    // (the copy keeps the callbacks alive until they return).
    const std::vector<Entry> snapshot = m_entries;
    for (const Entry& e : snapshot)
        e.listener();
}

} // namespace velkaris
