#pragma once

// Callbacks without arguments, called in the order they were added. A
// notification calls the list as it was when the notification began: a
// listener added or removed by a listener takes effect from the next one.

#include <QtGlobal>

#include <functional>
#include <vector>

namespace velkaris {

class ChangeListenerList {
public:
    using Listener = std::function<void()>;
    using Id = quint64;

    Id add(Listener listener);
    void remove(Id id);
    void clear() { m_entries.clear(); }
    bool isEmpty() const { return m_entries.empty(); }
    int size() const { return int(m_entries.size()); }

    void notify() const;

private:
    struct Entry {
        Id id;
        Listener listener;
    };
    std::vector<Entry> m_entries;
    Id m_nextId = 1;
};

} // namespace velkaris
