/*
 * Builds the shared parts of a secret-asking dialog and guards its ways out while a submission
 * runs. The constructor makes only the column and title; a subclass then calls the add functions
 * in the order the rows should appear. A click on the primary button goes through startSubmit to
 * the subclass's submit, and showBusy sets the flag that reject and closeEvent obey.
 */
#include "shared/widgets/secret_prompt_dialog.h"

#include "shared/widgets/kit_theme.h"
#include "shared/widgets/password_visibility_action.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/secret_field.h"

#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

SecretPromptDialog::SecretPromptDialog(int minimumWidth, int spacing, QWidget* parent) : QDialog(parent) {
    setModal(true);
    setMinimumWidth(minimumWidth);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(24, 20, 24, 16);
    m_column->setSpacing(spacing);
    m_title = new QLabel(this);
    m_title->setFont(kitFont(KitTextRole::titleLarge, font()));
    m_title->setWordWrap(true);
    m_column->addWidget(m_title);
}

// Asks whether the label itself is hidden, not whether it is visible, so the text is also reported
// before the dialog is shown. Needs addErrorLine first.
QString SecretPromptDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

QAction* SecretPromptDialog::visibilityToggle() const { return m_toggle; }

bool SecretPromptDialog::isObscured() const { return m_toggle->isObscured(); }

QLineEdit* SecretPromptDialog::addField(QBoxLayout* layout, QLabel** caption) {
    QLineEdit* field = addSecretField(layout, caption);
    configureField(field);
    return field;
}

void SecretPromptDialog::addVisibilityToggle(QLineEdit* carrier, const QList<QLineEdit*>& companions,
                                             const QString& objectName) {
    m_toggle = new PasswordVisibilityAction(carrier, companions);
    m_toggle->setObjectName(objectName);
    // Texts may depend on whether characters are hidden, so each flip sets them again.
    connect(m_toggle, &PasswordVisibilityAction::obscuredChanged, this, [this] { retranslate(); });
}

void SecretPromptDialog::addErrorLine(QBoxLayout* layout, const QString& objectName) {
    m_error = new QLabel(layout->parentWidget());
    m_error->setObjectName(objectName);
    m_error->setWordWrap(true);
    m_error->setFont(kitFont(KitTextRole::bodySmall, font()));
    m_error->hide();
    layout->addWidget(m_error);
}

void SecretPromptDialog::addButtons(int primaryMinimumWidth) {
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setFlat(true);
    m_primary = new QPushButton(this);
    m_primary->setMinimumWidth(primaryMinimumWidth);
    // Enter is handled per field; no button is the dialog's default.
    for (QPushButton* b : {m_cancel, m_primary}) {
        // A push button in a dialog is auto-default from the start, so Enter in a field would
        // otherwise click one.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_primary);
    m_column->addLayout(buttons);

    // A child of the button outside any layout, so showBusy has to place it by hand.
    m_ring = new ProgressRing(18, 2.0, m_primary);
    m_ring->hide();

    connect(m_cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_primary, &QPushButton::clicked, this, [this] { startSubmit(); });
}

// Needs addButtons first, since it uses both buttons and the ring.
void SecretPromptDialog::showBusy(bool busy) {
    m_busy = busy;
    m_cancel->setEnabled(!busy);
    m_primary->setEnabled(!busy);
    m_ring->setColor(KitColorScheme::of(this).primary);
    // Centred on each call because the button's width can change with its text: a ring 18 wide in
    // a button 120 wide sits at x = 51.
    m_ring->move((m_primary->width() - m_ring->width()) / 2, (m_primary->height() - m_ring->height()) / 2);
    m_ring->setVisible(busy);
}

// Dropping the task does not stop the coroutine; it runs on after its first suspension with nobody
// waiting for it.
void SecretPromptDialog::startSubmit() { [[maybe_unused]] auto task = submit(); }

void SecretPromptDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// Escape ends up here too, so the busy check covers the keyboard as well as the disabled Cancel
// button.
void SecretPromptDialog::reject() {
    if (m_busy)
        return;
    QDialog::reject();
}

void SecretPromptDialog::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        // An ignored close event leaves the window open.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace velkaris
