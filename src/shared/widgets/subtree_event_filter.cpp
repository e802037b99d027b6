#include "subtree_event_filter.h"

#include <QChildEvent>
#include <QWidget>

namespace velkaris {

SubtreeEventFilter::SubtreeEventFilter(QWidget* root, QObject* filter) : QObject(filter), m_filter(filter) {
    watch(root);
    for (QWidget* child : root->findChildren<QWidget*>()) watch(child);
}

void SubtreeEventFilter::watch(QObject* object) {
    // Installed again, a filter moves to the front; it is still called once.
    object->installEventFilter(this);
    object->installEventFilter(m_filter);
}

bool SubtreeEventFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded) {
        // A widget is announced while it is being made; its own children
        // follow with their own announcements.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType()) watch(child);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velkaris
