#pragma once

// Installs an event filter on a widget and on every widget below it,
// including those made later: a gesture that watches a whole area sees the
// press, moves and release that its children take for themselves (a
// child that accepts the release keeps it from every parent).

#include <QObject>

class QWidget;

namespace velkaris {

class SubtreeEventFilter : public QObject {
public:
    // `filter` sees the events of `root` and of all its descendants while
    // both live.
    SubtreeEventFilter(QWidget* root, QObject* filter);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);

    QObject* m_filter;
};

} // namespace velkaris
