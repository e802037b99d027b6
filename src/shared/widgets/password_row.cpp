/*
 * Stacks a caption, a password field and an error label that starts hidden. showError() reveals
 * the label and the user's next edit hides it; its colour is taken from the theme again on each
 * palette change.
 */
#include "shared/widgets/password_row.h"

#include "shared/widgets/kit_theme.h"
#include "shared/widgets/password_visibility_action.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velkaris {

PasswordRow::PasswordRow(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_caption = new QLabel(this);
    m_field = new QLineEdit(this);
    // The action is a child of the field and adds itself to it, so it needs no place in the
    // layout.
    m_eye = new PasswordVisibilityAction(m_field);
    m_error = new QLabel(this);
    m_error->setWordWrap(true);
    m_error->hide();
    // Unlike textChanged, textEdited is not sent for setText(), so filling or emptying the field
    // from code leaves the error standing.
    connect(m_field, &QLineEdit::textEdited, this, &PasswordRow::clearError);
    column->addWidget(m_caption);
    column->addWidget(m_field);
    column->addWidget(m_error);
    restyle();
}

void PasswordRow::setCaption(const QString& text) {
    m_caption->setText(text);
    m_field->setAccessibleName(text);
}

void PasswordRow::showError(const QString& text) {
    m_error->setText(text);
    m_error->show();
}

void PasswordRow::clearError() {
    m_error->hide();
}

void PasswordRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void PasswordRow::restyle() {
    // The application's style sheet colours labels, so the colour goes there too.
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(KitColorScheme::of(this).error.name()));
}

} // namespace velkaris
