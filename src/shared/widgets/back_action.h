#pragma once

// The back action of the secondary screens (map, help, e-mail inbox, about,
// the settings pages, trash): one arrow in the top bar that pops the current
// route through the router. On the first page there is nothing to go back to,
// and the action does nothing.

#include "core/di/provider_container.h"

#include <QToolButton>

#include <memory>

namespace velkaris {

class AppRouter;

class BackAction : public QToolButton {
    Q_OBJECT
public:
    // Marks the top bar's back control, this one or a screen's own: Esc and
    // the mouse's back button click it, and notices stay below it.
    static constexpr const char* kTopBarBackProperty = "topBarBack";

    explicit BackAction(ProviderContainer& container, QWidget* parent = nullptr);

    // Pops the current route (what a click does).
    void goBack();

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void repaintIcon();

    // The router lives as long as the container; a screen outliving it (while
    // the application closes) pops nothing rather than reach a dead stack.
    std::weak_ptr<AppRouter> m_router;
};

} // namespace velkaris
