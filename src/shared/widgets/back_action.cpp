// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "back_action.h"

#include "core/router/app_router.h"
#include "shared/widgets/kit_icons.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>

namespace velkaris {

BackAction::BackAction(ProviderContainer& container, QWidget* parent)
    : QToolButton(parent), m_router(container.read(appRouterProvider)) {
    setObjectName(QStringLiteral("backAction"));
    // Esc and the mouse's back button click the page's back control.
    setProperty(kTopBarBackProperty, true);
    setAutoRaise(true);
    setIconSize(QSize(24, 24));
    setCursor(Qt::PointingHandCursor);
    connect(this, &QToolButton::clicked, this, &BackAction::goBack);
    repaintIcon();
    retranslate();
}

void BackAction::goBack() {
    const std::shared_ptr<AppRouter> router = m_router.lock();
    if (router && router->canPop()) router->pop();
}

void BackAction::retranslate() {
    setToolTip(tr("Back"));
    setAccessibleName(tr("Back"));
}

void BackAction::repaintIcon() {
    // The look comes from the bar the button sits in: the style sheet gives
    // tool buttons a transparent window colour, which reads as dark.
    const QWidget* host = parentWidget() ? parentWidget() : this;
    setIcon(KitIcons::icon(KitIcon::arrowBack, KitColorScheme::of(host).onSurface));
}

void BackAction::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
    if (event->type() == QEvent::PaletteChange) repaintIcon();
}

} // namespace velkaris
