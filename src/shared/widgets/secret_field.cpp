/*
 * Builds a caption and a line edit as children of the layout's widget and appends them in that
 * order.
 */
#include "shared/widgets/secret_field.h"

#include "shared/widgets/kit_theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace velkaris {

QLineEdit* addSecretField(QBoxLayout* layout, QLabel** caption) {
    // The layout must already be set on a widget, whose font is the caption's base.
    QWidget* owner = layout->parentWidget();
    *caption = new QLabel(owner);
    (*caption)->setFont(kitFont(KitTextRole::bodySmall, owner->font()));
    layout->addWidget(*caption);
    auto* field = new QLineEdit(owner);
    field->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 8226; }"));
    (*caption)->setBuddy(field);
    layout->addWidget(field);
    return field;
}

} // namespace velkaris
