// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "velkaris_app_menu_button.h"

#include "features/home/presentation/velkaris_app_menu.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>

namespace velkaris {

VelkarisAppMenuButton::VelkarisAppMenuButton(ProviderContainer& container, QWidget* parent)
    : QToolButton(parent), m_container(container) {
    setObjectName(QStringLiteral("appMenuButton"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setMinimumSize(kMinSide, kMinSide);
    setIconSize(QSize(kIconSize, kIconSize));
    connect(this, &QToolButton::clicked, this, [this] { VelkarisAppMenu::showOverlay(this, m_container); });
    retranslate();
}

void VelkarisAppMenuButton::retranslate() {
    // The usual tooltip of a button that opens a navigation menu.
    setToolTip(tr("Open navigation menu"));
    setAccessibleName(toolTip());
    // The bar under the button paints a translucent band, so its own palette
    // says nothing of the theme: the window's does.
    setIcon(FontIcon::icon(u"menu", KitColorScheme::of(window()).onSurface));
}

void VelkarisAppMenuButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) retranslate();
}

void VelkarisAppMenuButton::showEvent(QShowEvent* event) {
    QToolButton::showEvent(event);
    retranslate();
}

} // namespace velkaris
