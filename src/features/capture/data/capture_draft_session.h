#pragma once

// The draft of the editor screen that is open, if any. Before the application
// replaces the editor (for instance for a new share) it asks the editor to
// save its draft.

#include <QCoroTask>

#include <chrono>
#include <functional>

namespace velkaris {

class CaptureDraftSession {
public:
    using Flusher = std::function<QCoro::Task<>()>;

    // Saves the open editor's draft now; completes at once when none is open.
    static QCoro::Task<> flushIfNeeded();
    // The same at the end of the run, after the event loop has ended and
    // before the windows and the database go: runs the write to its end on a
    // loop of its own, for at most `limit`. False when it did not finish.
    static bool flushBeforeQuit(std::chrono::milliseconds limit);
    // The editor that opened last registers how to save its draft, replacing
    // any earlier registration. `owner` identifies the registering editor.
    static void setActiveFlusher(const void* owner, Flusher flusher);
    // Clears the registration, but only while it is still `owner`'s: an
    // editor that closes after a newer one opened must not remove the newer
    // one's write.
    static void clearActiveFlusher(const void* owner);
    static bool hasActiveFlusher();

private:
    struct Slot {
        const void* owner = nullptr;
        Flusher flusher;
    };
    static Slot& active();
};

} // namespace velkaris
