#pragma once

// The stand-alone tag map of the route "/mindmap": a back arrow and the
// title over the map, which pans on every drag (no page to swipe to).

#include "core/di/provider_container.h"

#include <QWidget>

namespace velkaris {

class AppBarTitle;
class BackAction;
class MindmapView;

class MindmapScreen : public QWidget {
    Q_OBJECT
public:
    explicit MindmapScreen(ProviderContainer& container, QWidget* parent = nullptr);

    MindmapView* view() const { return m_view; }
    BackAction* backAction() const { return m_back; }
    AppBarTitle* title() const { return m_title; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    BackAction* m_back;
    AppBarTitle* m_title;
    MindmapView* m_view;
};

} // namespace velkaris
