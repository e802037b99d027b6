#pragma once

// Esc, Alt+Left and the mouse's back button go back wherever the page's own
// back control would: the control is clicked, so a screen that asks before
// unsaved work is lost asks here too. A page without one is popped when there
// is something to go back to. Keys only count when nothing inside the page
// used them (a field, a list, an open popup), and dialogs keep their own keys.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace velkaris {

class AppRouter;

class BackNavigationFilter : public QObject {
    Q_OBJECT
public:
    // The dynamic property that marks a page's back control in its top bar.
    static constexpr const char* kBackControlProperty = "topBarBack";

    BackNavigationFilter(QWidget* root, std::weak_ptr<AppRouter> router);

    // What Esc and the back button do on the router's current page. Returns
    // whether anything was done.
    bool goBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inRootWindow(QObject* watched) const;

    QPointer<QWidget> m_root;
    std::weak_ptr<AppRouter> m_router;
};

} // namespace velkaris
