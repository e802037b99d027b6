/*
 * Keeps one process-wide slot holding the open editor's save function and the pointer that
 * identifies its owner, and runs that function on demand. The quit path starts the same flush,
 * then drives it with a local event loop until it ends or the limit passes.
 */
#include "features/capture/data/capture_draft_session.h"

#include "core/debug/velkaris_log.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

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

bool CaptureDraftSession::flushBeforeQuit(std::chrono::milliseconds limit) {
    if (!hasActiveFlusher())
        return true;
    // On the heap because the coroutine may still be suspended when the limit ends this call; it
    // then writes here later, while the QPointer to the destroyed loop reads as null.
    auto done = std::make_shared<bool>(false);
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    auto run = [](std::shared_ptr<bool> finished, QPointer<QEventLoop> owner) -> QCoro::Task<> {
        try {
            co_await flushIfNeeded();
        } catch (...) {
            VelkarisLog::w(QStringLiteral("Capture"), QStringLiteral("draft autosave failed"),
                           std::current_exception());
        }
        *finished = true;
        if (owner)
            owner->quit();
    };
    [[maybe_unused]] auto flushing = run(done, waiting);
    // A flush that finished without suspending has already called quit(), which has no effect
    // before exec(); entering the loop then would wait out the whole limit.
    if (!*done) {
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // True means the flush ended, and a failure logged above counts as ended too.
    return *done;
}

} // namespace velkaris
