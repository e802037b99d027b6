// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "erase_phrase_dialog.h"

#include "shared/widgets/kit_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace velkaris {

ErasePhraseDialog::ErasePhraseDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("erasePhraseDialog"));
    setModal(true);
    // Translated once and kept, so the label shown and the text compared in recompute() are the
    // same string even if the language changes while the dialog is open.
    m_phrase = tr("DELETE ALL");
    setWindowTitle(tr("Final confirmation"));
    // Falls back to the dialog itself for the colours, because parent may be null.
    const KitColorScheme& scheme = KitColorScheme::of(parent ? parent : this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto* title = new QLabel(tr("Final confirmation"), this);
    title->setFont(kitFont(KitTextRole::titleLarge, font()));
    auto* text = new QLabel(tr("This cannot be undone. Type the phrase below to confirm."), this);
    text->setWordWrap(true);
    auto* phrase = new QLabel(m_phrase, this);
    phrase->setObjectName(QStringLiteral("erasePhrase"));
    phrase->setAlignment(Qt::AlignCenter);
    QFont bold = font();
    bold.setWeight(QFont::Bold);
    bold.setPixelSize(18);
    phrase->setFont(bold);
    phrase->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.error.name()));
    // Lets the user select the phrase with the mouse and copy it instead of typing it.
    phrase->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* label = new QLabel(tr("Confirmation phrase"), this);
    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("erasePhraseField"));
    // A keyboard that can offers capitals; the text itself is compared as
    // typed, so a phrase in lower case does not confirm.
    m_field->setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    label->setBuddy(m_field);
    column->addWidget(title);
    column->addWidget(text);
    column->addWidget(phrase);
    column->addWidget(label);
    column->addWidget(m_field);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_confirm = new QPushButton(tr("Delete everything"), this);
    m_confirm->setObjectName(QStringLiteral("eraseConfirm"));
    // Must agree with the initial false of m_matches. recompute() touches the button only when the
    // match changes, so a button that started enabled would stay so while wrong text is typed.
    m_confirm->setEnabled(false);
    // The sheet replaces the native look, so the disabled state needs its own colours. Those two
    // are written as HexArgb because the plain name() drops the alpha, which would turn the 12%
    // fill and 38% text opaque.
    m_confirm->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px; "
                                            "padding: 6px 16px; } QPushButton:disabled { background: %3; color: %4; }")
                                 .arg(scheme.error.name(), QColor(Qt::white).name(),
                                      withOpacity(scheme.onSurface, 0.12).name(QColor::HexArgb),
                                      withOpacity(scheme.onSurface, 0.38).name(QColor::HexArgb)));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Checks the flag again instead of relying on the disabled button alone, so accept() is tied
    // to the match itself.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_matches) accept();
    });
    connect(m_field, &QLineEdit::textChanged, this, [this] { recompute(); });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_matches) accept();
    });
    setMinimumWidth(380);
}

// Runs on every text change. Spaces around the phrase are forgiven, those inside it are not: with
// the English phrase, " DELETE ALL " matches, while "DELETE  ALL" with two spaces and "Delete all"
// do not. When the result is the same as before, the button is already right and nothing is done.
void ErasePhraseDialog::recompute() {
    const bool matches = m_field->text().trimmed() == m_phrase;
    if (matches == m_matches) return;
    m_matches = matches;
    m_confirm->setEnabled(matches);
}

void ErasePhraseDialog::showEvent(QShowEvent* event) {
    // The base class handles the event first; the focus request is queued behind it with a zero
    // timer. The field is the timer's context object, so the call is dropped if the dialog is
    // destroyed before it runs.
    QDialog::showEvent(event);
    // The keyboard goes to the field right after the first frame.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::OtherFocusReason); });
}

} // namespace velkaris
