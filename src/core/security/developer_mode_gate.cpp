/*
 * Wraps a screen in a page that shows or hides it as developer mode changes, and after the first
 * show sends the router to the fallback page if the mode is off.
 */
#include "core/security/developer_mode_gate.h"

#include "core/router/app_router.h"
#include "core/security/developer_mode.h"

#include <QTimer>
#include <QVBoxLayout>

namespace velkaris {

DeveloperModeGate::DeveloperModeGate(QWidget* screen, ProviderContainer& container, AppRouter& router,
                                     QWidget* parent)
    : QWidget(parent), m_screen(screen), m_active(container.read(effectiveDeveloperModeProvider)),
      m_router(&router) {
    setObjectName(QStringLiteral("developerModeGate"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    listenTo(m_active.get(), this, [this] { apply(); });
    apply();
}

void DeveloperModeGate::apply() {
    if (m_screen) m_screen->setVisible(m_active->state());
}

void DeveloperModeGate::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag is never reset, so further show events queue no second check.
    if (m_checkScheduled) return;
    m_checkScheduled = true;
    // After the first frame: a gate reached while developer mode is off
    // hands over to the settings page.
    QTimer::singleShot(0, this, [this] {
        // Asked again when the timer fires, because mode, visibility and router may have changed
        // since the show event.
        if (!isVisible() || m_active->state() || !m_router) return;
        m_router->go(QString::fromLatin1(kFallbackLocation));
    });
}

} // namespace velkaris
