#pragma once

// The storage of filtered lists that nobody holds any more, kept for the
// next ones. A filtered list of 10,000 rows takes a few megabytes; fresh
// memory of that size costs hundreds of page faults each time (tens of
// milliseconds on a loaded machine), while a kept list's storage is already
// there. A list comes back when its last holder lets go, on whatever thread
// that is.

#include "core/di/async_value.h"
#include "core/entry/entry_with_tags.h"

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace velkaris {

class HomeFilteredListBuffers : public std::enable_shared_from_this<HomeFilteredListBuffers> {
public:
    using List = std::vector<EntryWithTags>;
    using Storage = std::optional<List>;

    // Lists kept at most; the shown list and the one being made need two.
    static constexpr size_t kKept = 2;

    // An empty list, in kept storage when there is some.
    std::unique_ptr<Storage> take();
    // The list as a value that hands its storage back when its last holder
    // lets go.
    AsyncValue<List> publish(std::unique_ptr<Storage> list);

    size_t kept() const;

private:
    void giveBack(Storage* list);

    mutable std::mutex m_mutex;
    std::vector<std::unique_ptr<Storage>> m_free;
};

} // namespace velkaris
