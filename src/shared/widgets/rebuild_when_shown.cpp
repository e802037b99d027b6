/*
 * Runs a rebuild callback either directly from request or, if the page is hidden in a visible
 * window, from the page's next show event, with one flag joining the two.
 */
#include "rebuild_when_shown.h"

#include <QEvent>
#include <QWidget>

namespace velkaris {

RebuildWhenShown::RebuildWhenShown(QWidget* page, std::function<void()> rebuild)
    : QObject(page), m_page(page), m_rebuild(std::move(rebuild)) {
    page->installEventFilter(this);
}

bool RebuildWhenShown::pageHidden() const { return !m_page->isVisible() && m_page->window()->isVisible(); }

void RebuildWhenShown::request() {
    if (pageHidden()) {
        m_pending = true;
        return;
    }
    m_pending = false;
    m_rebuild();
}

bool RebuildWhenShown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_page && event->type() == QEvent::Show && m_pending) {
        // Cleared before the callback, so a request it defers stays pending.
        m_pending = false;
        m_rebuild();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velkaris
