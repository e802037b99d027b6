#include "features/capture/data/capture_draft_session.h"

namespace velkaris {

CaptureDraftSession::Slot& CaptureDraftSession::active() {
    static Slot slot;
    return slot;
}

void CaptureDraftSession::setActiveFlusher(const void* owner, Flusher flusher) {
    active() = Slot{owner, std::move(flusher)};
}

void CaptureDraftSession::clearActiveFlusher(const void* owner) {
    if (active().owner == owner)
        active() = Slot{};
}

bool CaptureDraftSession::hasActiveFlusher() {
    return bool(active().flusher);
}

QCoro::Task<> CaptureDraftSession::flushIfNeeded() {
    // A copy: the write may end with its screen replaced.
    if (Flusher flusher = active().flusher)
        co_await flusher();
}

} // namespace velkaris
