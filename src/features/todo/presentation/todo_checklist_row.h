#pragma once

// One line of a checklist: a task with its checkbox, or a block heading on a
// tinted band. A click ticks or unticks it; holding the mouse on an open task
// switches its priority mark. Drawn by hand, so a screen of many lists stays
// light.

#include "features/todo/domain/todo_item.h"

#include <QTimer>
#include <QWidget>

namespace velkaris {

class TodoChecklistRow : public QWidget {
    Q_OBJECT
public:
    // How long the mouse must be held for a long press.
    static constexpr int kLongPressMs = 500;
    static constexpr int kBlockIndent = 22;
    static constexpr int kBoxWidth = 34;
    static constexpr int kTaskBoxHeight = 28;
    static constexpr int kHeadingBoxHeight = 40;
    static constexpr int kHeadingGap = 6;

    explicit TodoChecklistRow(const TodoItem& item, bool disabled = false, QWidget* parent = nullptr);

    const TodoItem& item() const { return m_item; }
    void setItem(const TodoItem& item);
    bool isRowDisabled() const { return m_disabled; }
    void setRowDisabled(bool disabled);

    // Whether the row draws the priority highlight (an open prioritized task).
    bool showsPriority() const;
    // The rectangle of the checkbox, in the row's coordinates.
    QRect checkboxRect() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void toggleRequested();
    void priorityToggleRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QFont textFont() const;
    int textLeft() const;
    QRect textRect(int width) const;
    void refreshAccessibility();

    TodoItem m_item;
    // Heights of the last widths asked for: the layouts of a long list ask
    // for a few widths over and over, and a text layout per ask is the
    // costliest part of a relayout.
    struct CachedHeight {
        int width = -1;
        int height = 0;
    };
    void forgetHeights() const;
    mutable CachedHeight m_heights[4];
    mutable int m_nextHeight = 0;
    bool m_disabled = false;
    bool m_pressed = false;
    bool m_longPressed = false;
    bool m_keyboardFocus = false;
    QTimer m_longPress;
};

} // namespace velkaris
