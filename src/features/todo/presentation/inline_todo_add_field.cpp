/*
 * Hands a typed task to the submit action and waits for its answer. Return and the button both end
 * in submit(), which ignores blank text and starts a coroutine; that one clears the field on
 * success and returns the focus to it in either case. Colours come from the theme at construction
 * and again on each palette change.
 */
#include "inline_todo_add_field.h"

#include "shared/utils/unicode_trim.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QToolButton>

namespace velkaris {

namespace inline_todo_add_detail {

// A free function with its arguments by value: action, text and guard live in the coroutine's
// frame and outlast the field if it is deleted during the wait.
QCoro::Task<> runSubmit(QPointer<InlineTodoAddField> self, InlineTodoAddField::SubmitAction submit,
                        QString text) {
    const bool appended = co_await submit(text);
    if (!self)
        co_return;
    QLineEdit* edit = self->lineEdit();
    // Only the text that was sent is cleared; anything typed meanwhile stays.
    if (appended && edit->text() == text)
        edit->clear();
    if (!edit->hasFocus())
        edit->setFocus(Qt::OtherFocusReason);
}

} // namespace inline_todo_add_detail

InlineTodoAddField::InlineTodoAddField(SubmitAction action, QWidget* parent)
    : QWidget(parent), m_submit(std::move(action)) {
    setObjectName(QStringLiteral("inlineTodoAddField"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 6);
    row->setSpacing(0);
    m_plus = new QLabel(this);
    m_plus->setFixedSize(18, 18);
    row->addWidget(m_plus);
    row->addSpacing(6);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("todoAddLine"));
    QFont f = m_edit->font();
    f.setPixelSize(12); // 12.5 px: Qt draws fractional pixel sizes at the nearest whole pixel
    m_edit->setFont(f);
    row->addWidget(m_edit, 1);
    row->addSpacing(4);
    m_button = new QToolButton(this);
    m_button->setObjectName(QStringLiteral("todoAddButton"));
    m_button->setAutoRaise(true);
    m_button->setFixedSize(32, 32);
    m_button->setIconSize(QSize(20, 20));
    row->addWidget(m_button);
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { submit(); });
    connect(m_button, &QToolButton::clicked, this, [this] { submit(); });
    // Comes last, because it uses the label, the edit and the button created above.
    repaintIcons();
}

void InlineTodoAddField::setHint(const QString& hint) {
    m_edit->setPlaceholderText(hint);
    m_button->setToolTip(hint);
    // The button shows only an icon, so the hint doubles as its name for screen readers.
    m_button->setAccessibleName(hint);
}

void InlineTodoAddField::submit() {
    const QString text = m_edit->text();
    // Trimming serves this test only; the action gets the text as typed, which lets runSubmit
    // compare it with the field later.
    if (UnicodeTrim::trimmed(text).isEmpty() || !m_submit)
        return;
    // The handle may go at once: a started QCoro task runs on without it.
    [[maybe_unused]] auto task =
        inline_todo_add_detail::runSubmit(QPointer<InlineTodoAddField>(this), m_submit, text);
}

void InlineTodoAddField::repaintIcons() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_plus->setPixmap(
        FontIcon::pixmap(u"add", 18, withOpacity(scheme.onSurfaceVariant(), 0.8), devicePixelRatioF()));
    m_button->setIcon(FontIcon::icon(u"check", scheme.primary));
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::PlaceholderText, withOpacity(scheme.onSurfaceVariant(), 0.7));
    m_edit->setPalette(pal);
}

void InlineTodoAddField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // repaintIcons sets a palette on the edit only, so it does not bring this event back to the
    // field.
    if (event->type() == QEvent::PaletteChange)
        repaintIcons();
}

} // namespace velkaris
