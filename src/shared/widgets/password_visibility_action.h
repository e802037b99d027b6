#pragma once

// The eye at the end of a password field. It shows or hides the characters of
// that field and of any fields that belong with it (a confirmation, the
// current password), and keeps its icon in the colours of the theme shown.
// Texts such as a tooltip are the owner's to set on `obscuredChanged`.

#include <QAction>
#include <QList>
#include <QPointer>

class QLineEdit;

namespace velkaris {

class PasswordVisibilityAction : public QAction {
    Q_OBJECT
public:
    // Sits in `field`, whose child it is; starts hidden.
    explicit PasswordVisibilityAction(QLineEdit* field, const QList<QLineEdit*>& companions = {});

    bool isObscured() const { return m_obscured; }
    void setObscured(bool obscured);

Q_SIGNALS:
    void obscuredChanged(bool obscured);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    QPointer<QLineEdit> m_field;
    QList<QPointer<QLineEdit>> m_fields;
    bool m_obscured = true;
};

} // namespace velkaris
