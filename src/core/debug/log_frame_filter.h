#pragma once

// Marks the interface's frames for the log buffers: while Qt lays out and
// paints the windows, log listeners are not called; lines logged during a
// frame notify them once, after it. Without this, a log viewer that repaints
// on every line would be asked to repaint from inside its own paint pass, once
// per line.

#include "core/debug/app_log_buffer.h"

#include <QObject>

#include <memory>

class QCoreApplication;

namespace velkaris {

class LogFrameFilter : public QObject {
    Q_OBJECT
public:
    // Installs one filter on the application; later calls do nothing.
    static void install(QCoreApplication* app);

    // Whether `type` is part of producing a frame (layout, polish, paint).
    static bool isFrameEvent(int type);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit LogFrameFilter(QObject* parent) : QObject(parent) {}
    void closeFrame();

    // Open from the first frame event until the event loop turns again: all
    // layout and paint events of one frame are delivered within one turn.
    std::unique_ptr<AppLogBuffer::FrameScope> m_frame;
};

} // namespace velkaris
