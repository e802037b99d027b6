#pragma once

// Keeps a page that cannot be seen from rebuilding: a change that arrives
// while the page is hidden in a shown window (a pager's page out of view, a
// home screen under another screen) only marks it stale, and the page
// rebuilds once, when it is shown again. A page in no shown window (built
// but not shown yet) rebuilds at once.

#include <QObject>

#include <functional>

class QWidget;

namespace velkaris {

class RebuildWhenShown : public QObject {
public:
    RebuildWhenShown(QWidget* page, std::function<void()> rebuild);

    // Rebuilds now when the page can be seen, else when it is shown.
    void request();
    bool isPending() const { return m_pending; }
    // Whether the page is hidden in a shown window (changes wait for it).
    bool pageHidden() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_page;
    std::function<void()> m_rebuild;
    bool m_pending = false;
};

} // namespace velkaris
