/*
 * Stacks a back control and title above a page handed in by the caller, which becomes a child of
 * this widget.
 */
#include "app/placeholder_screen.h"

#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/back_action.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velkaris {

PlaceholderScreen::PlaceholderScreen(QWidget* page, ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_back(new BackAction(container, this)), m_title(new AppBarTitle(QString(), this)),
      m_page(page) {
    setObjectName(QStringLiteral("placeholderScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The bar of the other secondary screens: back arrow, then the logo.
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);
    // From here the page is deleted with this widget. It is used unchecked, so null must not be
    // passed.
    page->setParent(this);
    column->addWidget(page, 1);
}

} // namespace velkaris
