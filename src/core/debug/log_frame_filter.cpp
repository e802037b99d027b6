#include "core/debug/log_frame_filter.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace velkaris {

void LogFrameFilter::install(QCoreApplication* app) {
    if (app == nullptr || app->findChild<LogFrameFilter*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new LogFrameFilter(app));
}

bool LogFrameFilter::isFrameEvent(int type) {
    switch (type) {
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::LayoutRequest:
    case QEvent::Polish:
    case QEvent::PolishRequest:
    case QEvent::Paint:
        return true;
    default:
        return false;
    }
}

bool LogFrameFilter::eventFilter(QObject* watched, QEvent* event) {
    if (!m_frame && isFrameEvent(event->type())) {
        m_frame = std::make_unique<AppLogBuffer::FrameScope>();
        // A zero timer fires on the next turn of the event loop, after the
        // events of this frame; the scope's end delivers what it held back.
        QTimer::singleShot(0, this, [this] { closeFrame(); });
    }
    return QObject::eventFilter(watched, event);
}

void LogFrameFilter::closeFrame() {
    m_frame.reset();
}

} // namespace velkaris
