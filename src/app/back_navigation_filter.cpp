#include "app/back_navigation_filter.h"

#include "core/router/app_router.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace velkaris {

namespace {

bool isBackKey(const QKeyEvent* key) {
    const auto modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (key->key() == Qt::Key_Escape && modifiers == Qt::NoModifier)
        return true;
    return key->matches(QKeySequence::Back);
}

} // namespace

BackNavigationFilter::BackNavigationFilter(QWidget* root, std::weak_ptr<AppRouter> router)
    : QObject(root), m_root(root), m_router(std::move(router)) {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

bool BackNavigationFilter::inRootWindow(QObject* watched) const {
    if (!m_root || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    return widget->window() == m_root->window();
}

bool BackNavigationFilter::goBack() {
    const std::shared_ptr<AppRouter> router = m_router.lock();
    if (!router)
        return false;
    QWidget* page = router->currentPage();
    if (page) {
        const auto buttons = page->findChildren<QAbstractButton*>();
        for (QAbstractButton* button : buttons) {
            if (button->property(kBackControlProperty).toBool() && button->isVisible() && button->isEnabled()) {
                button->click();
                return true;
            }
        }
    }
    if (!router->canPop())
        return false;
    router->pop();
    return true;
}

bool BackNavigationFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        // No widget of the app uses the back button, so it is taken wherever
        // it is pressed in the main window.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::BackButton && inRootWindow(watched) &&
            !QApplication::activePopupWidget()) {
            goBack();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        // A key nothing in the page took arrives at the root (it propagates
        // up from the focus widget); with no focus widget at all it goes to
        // the window itself.
        if (watched != m_root.data() && !(m_root && watched == m_root->window()))
            break;
        auto* key = static_cast<QKeyEvent*>(event);
        if (isBackKey(key) && goBack()) {
            key->accept();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace velkaris
