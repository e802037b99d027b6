#pragma once

// A page's password entry: the caption above, the field with its eye, and an
// error line below that shows only while there is something to say (typing
// clears it). The owner sets the texts and the object names.

#include <QWidget>

class QLabel;
class QLineEdit;

namespace velkaris {

class PasswordVisibilityAction;

class PasswordRow : public QWidget {
    Q_OBJECT
public:
    explicit PasswordRow(QWidget* parent = nullptr);

    QLabel* caption() const { return m_caption; }
    QLineEdit* field() const { return m_field; }
    QLabel* errorLine() const { return m_error; }
    PasswordVisibilityAction* visibilityToggle() const { return m_eye; }

    // The caption, which also names the field for assistive technology.
    void setCaption(const QString& text);
    void showError(const QString& text);
    void clearError();

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QLabel* m_caption = nullptr;
    QLineEdit* m_field = nullptr;
    PasswordVisibilityAction* m_eye = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace velkaris
