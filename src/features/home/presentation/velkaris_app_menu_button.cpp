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
    setIcon(FontIcon::icon(u"menu", KitColorScheme::of(this).onSurface));
}

void VelkarisAppMenuButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) retranslate();
}

} // namespace velkaris
