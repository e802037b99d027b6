#pragma once

// Asks for a link's text and target: set, change or remove the link of the
// selection in the rich editor.

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace velkaris {

class EditorLinkDialog : public QDialog {
    Q_OBJECT
public:
    // Removing is offered when the selection already is a link.
    EditorLinkDialog(const QString& text, const QString& target, bool canRemove, QWidget* parent = nullptr);

    QString linkText() const;
    QString linkTarget() const;
    bool removeRequested() const { return m_remove; }

    QLineEdit* textField() const { return m_text; }
    QLineEdit* targetField() const { return m_target; }

private:
    void updateAcceptable();
    QLineEdit* m_text;
    QLineEdit* m_target;
    QPushButton* m_ok;
    bool m_remove = false;
};

} // namespace velkaris
