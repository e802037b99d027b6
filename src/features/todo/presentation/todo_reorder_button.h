#pragma once

// The reorder menu of a to-do card: move up, move down, move to the end. A
// move the card cannot make is shown disabled.

#include "todo_card_moves.h"

#include <QToolButton>

class QAction;
class QMenu;

namespace velkaris {

class TodoReorderButton : public QToolButton {
    Q_OBJECT
public:
    explicit TodoReorderButton(QWidget* parent = nullptr);

    void setMoves(const TodoCardMoves& moves);
    QMenu* moveMenu() const { return m_menu; }
    QAction* moveUpAction() const { return m_up; }
    QAction* moveDownAction() const { return m_down; }
    QAction* moveToEndAction() const { return m_end; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void repaintIcons();

    TodoCardMoves m_moves;
    QMenu* m_menu;
    QAction* m_up;
    QAction* m_down;
    QAction* m_end;
};

} // namespace velkaris
