#pragma once

// The draft of the editor screen that is open, if any. Before the application
// replaces the editor (for instance for a new share) it asks the editor to
// save its draft.

#include <QCoroTask>

#include <functional>

namespace velkaris {

class CaptureDraftSession {
public:
    using Flusher = std::function<QCoro::Task<>()>;

    // Saves the open editor's draft now; completes at once when none is open.
    static QCoro::Task<> flushIfNeeded();
    // The open editor registers how to save its draft and clears it on close.
    static void setActiveFlusher(Flusher flusher);

private:
    static Flusher& active();
};

} // namespace velkaris
