#pragma once

// A small question with two answers: a title, a text (or any widget below
// it), "Cancel" and the action's own button, drawn in the error colour for
// destructive actions; an action that is the dialog's clear way forward can
// be a filled button instead. Accepted means the action; the cancel button, Escape
// and closing the window all mean no.

#include <QDialog>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace velkaris {

class ConfirmActionDialog : public QDialog {
    Q_OBJECT
public:
    ConfirmActionDialog(const QString& title, const QString& text, const QString& cancelLabel,
                        const QString& confirmLabel, bool destructive, QWidget* parent);

    // The action as a filled button in the primary colour.
    void setFilledAction();

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* confirmButton() const { return m_confirm; }
    QLabel* textLabel() const { return m_text; }
    // Where callers add content under the text.
    QVBoxLayout* body() const { return m_body; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    bool m_destructive;
    bool m_filled = false;
    QLabel* m_title;
    QLabel* m_text;
    QVBoxLayout* m_body;
    QPushButton* m_cancel;
    QPushButton* m_confirm;
};

} // namespace velkaris
