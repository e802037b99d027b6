/*
 * Lends out list storage and takes it back through the deleter of the published value, so a list's
 * memory goes round between filterings. The mutex guards only the free lists, as the last holder
 * may let go on another thread.
 */
#include "core/entry_filter/home_filtered_list_buffers.h"

namespace velkaris {

std::unique_ptr<HomeFilteredListBuffers::Storage> HomeFilteredListBuffers::take() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (!m_free.empty()) {
            std::unique_ptr<Storage> list = std::move(m_free.back());
            m_free.pop_back();
            return list;
        }
    }
    return std::make_unique<Storage>(List());
}

AsyncValue<HomeFilteredListBuffers::List> HomeFilteredListBuffers::publish(std::unique_ptr<Storage> list) {
    // Held weakly, so a published list does not keep this object alive; if it is gone, the storage
    // is deleted.
    std::weak_ptr<HomeFilteredListBuffers> self = weak_from_this();
    std::shared_ptr<const Storage> shared(list.release(), [self](const Storage* done) {
        auto* storage = const_cast<Storage*>(done);
        if (auto buffers = self.lock()) {
            buffers->giveBack(storage);
        } else {
            delete storage;
        }
    });
    return AsyncValue<List>::fromShared(std::move(shared));
}

void HomeFilteredListBuffers::giveBack(Storage* list) {
    std::unique_ptr<Storage> owned(list);
    // The rows go now, outside the lock; the storage stays.
    owned->value().clear();
    std::lock_guard<std::mutex> guard(m_mutex);
    // With two lists already kept, `owned` frees this one on return, after the lock is released.
    if (m_free.size() < kKept) m_free.push_back(std::move(owned));
}

size_t HomeFilteredListBuffers::kept() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_free.size();
}

} // namespace velkaris
