/*
 * Builds a modal question from the caller's texts and reports the answer as the dialog's result.
 * The buttons are wired straight to accept and reject. Their colours are written into style sheets
 * by restyle, which runs at the end of construction, when the action becomes a filled button and
 * on each palette change.
 */
#include "shared/widgets/confirm_action_dialog.h"

#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

ConfirmActionDialog::ConfirmActionDialog(const QString& title, const QString& text, const QString& cancelLabel,
                                         const QString& confirmLabel, bool destructive, QWidget* parent)
    : QDialog(parent), m_destructive(destructive) {
    setObjectName(QStringLiteral("confirmActionDialog"));
    setWindowTitle(title);
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("confirmTitle"));
    QFont tf = kitFont(KitTextRole::titleLarge, font());
    m_title->setFont(tf);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("confirmText"));
    m_text->setWordWrap(true);
    // A hidden label takes no room in the layout, so an empty text leaves no gap below the title.
    m_text->setVisible(!text.isEmpty());
    column->addWidget(m_text);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(6);
    // The stretch gives spare height to the callers' content, while the buttons stay at the
    // bottom.
    column->addLayout(m_body, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(cancelLabel, this);
    m_cancel->setObjectName(QStringLiteral("confirmCancel"));
    m_cancel->setFlat(true);
    m_confirm = new QPushButton(confirmLabel, this);
    m_confirm->setObjectName(QStringLiteral("confirmAction"));
    m_confirm->setFlat(true);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_confirm, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(360);
    setMaximumWidth(520);
    setAutoFillBackground(true);
    // Has to come after both buttons exist, since restyle writes to them.
    restyle();
}

// The choice is kept in m_filled, so a later palette change does not turn the button flat again.
void ConfirmActionDialog::setFilledAction() {
    m_filled = true;
    m_confirm->setFlat(false);
    restyle();
}

// The template takes the text colour, the font weight and the hover background. The action gets
// weight 600 and cancel 400, so the action stands out even when both use the primary colour.
void ConfirmActionDialog::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    // The application's style sheet colours flat buttons; the action's own
    // colour (the error colour for destructive actions) is set the same way.
    const QString flat = QStringLiteral("QPushButton { background: transparent; color: %1; border: none; "
                                        "padding: 8px 14px; font-weight: %2; }"
                                        "QPushButton:hover { background: %3; }");
    const QColor action = m_destructive ? scheme.error : scheme.primary;
    // An empty sheet removes the flat rules set earlier, so the application's own rules apply to
    // the button again.
    if (m_filled)
        m_confirm->setStyleSheet(QString()); // the application's filled button
    else
        m_confirm->setStyleSheet(flat.arg(action.name()).arg(600).arg(withOpacity(action, 0.10).name(QColor::HexArgb)));
    // HexArgb keeps the alpha in the colour's name; the default format would drop it and make the
    // hover tint opaque.
    m_cancel->setStyleSheet(
        flat.arg(scheme.primary.name()).arg(400).arg(withOpacity(scheme.primary, 0.10).name(QColor::HexArgb)));
}

// The sheets hold fixed colour values, so they must be rebuilt when the palette changes. The texts
// came from the caller and are left alone.
void ConfirmActionDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

} // namespace velkaris
