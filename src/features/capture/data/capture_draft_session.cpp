#include "features/capture/data/capture_draft_session.h"

namespace velkaris {

CaptureDraftSession::Flusher& CaptureDraftSession::active() {
    static Flusher flusher;
    return flusher;
}

void CaptureDraftSession::setActiveFlusher(Flusher flusher) { active() = std::move(flusher); }

QCoro::Task<> CaptureDraftSession::flushIfNeeded() {
    if (Flusher flusher = active()) co_await flusher();
}

} // namespace velkaris
