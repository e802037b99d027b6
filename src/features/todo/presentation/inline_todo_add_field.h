#pragma once

// The field at the foot of a to-do card that appends a task. The typed text
// is cleared only once the card has appended it, so a busy card or a failed
// save leaves it to be sent again; afterwards the field keeps the keyboard,
// so several tasks can be typed one after another.

#include <QCoroTask>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace velkaris {

class InlineTodoAddField : public QWidget {
    Q_OBJECT
public:
    // Completes with whether the text was appended.
    using SubmitAction = std::function<QCoro::Task<bool>(QString text)>;

    explicit InlineTodoAddField(SubmitAction action, QWidget* parent = nullptr);

    void setHint(const QString& hint);
    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* submitButton() const { return m_button; }

    void submit();

protected:
    void changeEvent(QEvent* event) override;

private:
    void repaintIcons();

    SubmitAction m_submit;
    QLabel* m_plus;
    QLineEdit* m_edit;
    QToolButton* m_button;
};

} // namespace velkaris
