#pragma once

// A page whose screen is not built yet, or a location that matches no route,
// under the same top bar as every other screen, so its back control (and Esc
// or the mouse's back button) always leads out of it.

#include "core/di/provider_container.h"

#include <QWidget>

namespace velkaris {

class BackAction;
class AppBarTitle;

class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(QWidget* page, ProviderContainer& container, QWidget* parent = nullptr);

    BackAction* backAction() const { return m_back; }
    QWidget* page() const { return m_page; }

private:
    BackAction* m_back;
    AppBarTitle* m_title;
    QWidget* m_page;
};

} // namespace velkaris
