/*
 * Puts a trailing icon action in a line edit that switches the echo mode of that field and its
 * companions together. Clicks and outside callers both go through setObscured(), which updates the
 * fields, then the icon, and emits the signal last, only on a real change. An event filter on the
 * main field renews the icon when its palette changes.
 */
#include "shared/widgets/password_visibility_action.h"

#include "shared/widgets/kit_icons.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QLineEdit>

namespace velkaris {

PasswordVisibilityAction::PasswordVisibilityAction(QLineEdit* field, const QList<QLineEdit*>& companions)
    : QAction(field), m_field(field) {
    m_fields << QPointer<QLineEdit>(field);
    for (QLineEdit* companion : companions) {
        if (companion && companion != field)
            m_fields << QPointer<QLineEdit>(companion);
    }
    field->addAction(this, QLineEdit::TrailingPosition);
    field->installEventFilter(this);
    connect(this, &QAction::triggered, this, [this] { setObscured(!m_obscured); });
    // m_obscured already starts true, so this hides the text and sets the icon without emitting
    // obscuredChanged.
    setObscured(true);
}

void PasswordVisibilityAction::setObscured(bool obscured) {
    const bool changed = m_obscured != obscured;
    m_obscured = obscured;
    for (const QPointer<QLineEdit>& field : std::as_const(m_fields)) {
        if (field)
            field->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    }
    restyle();
    if (changed)
        Q_EMIT obscuredChanged(obscured);
}

bool PasswordVisibilityAction::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && event->type() == QEvent::PaletteChange)
        restyle();
    return QAction::eventFilter(watched, event);
}

void PasswordVisibilityAction::restyle() {
    if (!m_field)
        return;
    // The eye offers what a click does: "show" while the text is hidden.
    const QColor color = KitColorScheme::of(m_field).onSurfaceVariant();
    setIcon(KitIcons::icon(m_obscured ? KitIcon::visibility : KitIcon::visibilityOff, color));
}

} // namespace velkaris
