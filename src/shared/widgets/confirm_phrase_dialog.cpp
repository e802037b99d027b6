/*
 * Asks the user to type a given phrase before an action can be confirmed. Each change of the field
 * runs recompute, which compares the text with the phrase and stores the outcome in m_matches; the
 * confirm button and the Enter key both accept only while it is true. showConfirmPhraseDialog
 * wraps the dialog in a coroutine that yields true for acceptance and false for any other result.
 */
#include "shared/widgets/confirm_phrase_dialog.h"

#include "shared/utils/unicode_trim.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/dialog_size_hint.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

namespace {

// The framed box around the phrase; its border follows the palette at paint time.
class PhraseFrame : public QFrame {
public:
    using QFrame::QFrame;

protected:
    // The scheme is read at each paint, so no colour is stored here that could go stale.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KitColorScheme& s = KitColorScheme::of(this);
        p.setPen(QPen(s.outline, 1.0));
        p.setBrush(withOpacity(s.onSurface, 0.04));
        // A pen one unit wide is centred on its path. Moving the path in by half a unit keeps the
        // whole border inside: a box 100 wide is outlined from 0.5 to 99.5, and the stroke covers
        // 0 to 100.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

} // namespace

ConfirmPhraseDialog::ConfirmPhraseDialog(const QString& title, const QString& message, const QString& phrase,
                                         const QString& fieldLabel, const QString& confirmLabel, QWidget* parent)
    : QDialog(parent), m_phrase(phrase) {
    setModal(true);
    setWindowTitle(title);
    setMinimumWidth(380);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(10);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("confirmPhraseTitle"));
    titleLabel->setFont(kitFont(KitTextRole::titleLarge, font()));
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);

    auto* messageLabel = new QLabel(message, this);
    messageLabel->setObjectName(QStringLiteral("confirmPhraseMessage"));
    messageLabel->setWordWrap(true);
    layout->addWidget(messageLabel);

    m_instruction = new QLabel(this);
    m_instruction->setObjectName(QStringLiteral("confirmPhraseInstruction"));
    QFont instructionFont = kitFont(KitTextRole::bodySmall, font());
    instructionFont.setWeight(QFont::DemiBold);
    m_instruction->setFont(instructionFont);
    layout->addWidget(m_instruction);

    auto* phraseBox = new PhraseFrame(this);
    auto* boxLayout = new QVBoxLayout(phraseBox);
    boxLayout->setContentsMargins(12, 10, 12, 10);
    auto* phraseText = new QLabel(phrase, phraseBox);
    phraseText->setObjectName(QStringLiteral("confirmPhraseText"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setBold(true);
    phraseText->setFont(mono);
    // The phrase must appear character for character as it has to be typed; with automatic
    // detection, one that looks like markup would be rendered instead.
    phraseText->setTextFormat(Qt::PlainText);
    phraseText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    phraseText->setWordWrap(true);
    boxLayout->addWidget(phraseText);
    layout->addWidget(phraseBox);

    auto* fieldCaption = new QLabel(fieldLabel, this);
    layout->addWidget(fieldCaption);
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("confirmPhraseInput"));
    m_input->setAccessibleName(fieldLabel);
    m_input->setPlaceholderText(fieldLabel);
    fieldCaption->setBuddy(m_input);
    layout->addWidget(m_input);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setFlat(true);
    m_confirm = new QPushButton(confirmLabel, this);
    // Enter belongs to the field, which decides by the phrase; no button may
    // take it as the dialog's default.
    for (QPushButton* b : {m_cancel, m_confirm}) {
        // Push buttons inside a QDialog are auto-default unless told otherwise, so both flags are
        // cleared.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_confirm);
    layout->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        if (m_matches) done(QDialog::Accepted);
    });
    // textChanged also fires when the text is set by code, unlike textEdited, so m_matches cannot
    // lag behind the field.
    connect(m_input, &QLineEdit::textChanged, this, [this] { recompute(); });
    // Enter with a wrong phrase does nothing and leaves the dialog open.
    connect(m_input, &QLineEdit::returnPressed, this, [this] {
        if (m_matches) done(QDialog::Accepted);
    });

    // The instruction and the cancel button were created without text and get it here. The
    // recompute after it sets the confirm button's first state from the still empty field.
    retranslate();
    recompute();
    m_input->setFocus();
}

// Only the typed text is trimmed, so the phrase itself has to be given without outer spaces. Case
// and inner spaces count: "Delete all" does not match "delete all".
bool ConfirmPhraseDialog::phraseMatches(const QString& typed, const QString& phrase) {
    return UnicodeTrim::trimmed(typed) == phrase;
}

// The only place that sets m_matches, so the flag and the button's enabled state change together.
void ConfirmPhraseDialog::recompute() {
    m_matches = phraseMatches(m_input->text(), m_phrase);
    m_confirm->setEnabled(m_matches);
}

// Covers just the texts this dialog owns; the title, message, field label and confirm label come
// from the caller and keep their language.
void ConfirmPhraseDialog::retranslate() {
    m_instruction->setText(tr("Type this phrase exactly:"));
    m_cancel->setText(tr("Cancel"));
}

QSize ConfirmPhraseDialog::sizeHint() const { return dialogSizeHint(this, QDialog::sizeHint()); }

void ConfirmPhraseDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

// The strings are taken by value because a coroutine keeps its parameters across suspension, while
// references could outlive what the caller passed.
QCoro::Task<bool> showConfirmPhraseDialog(QWidget* parent, QString title, QString message, QString phrase,
                                          QString fieldLabel, QString confirmLabel) {
    auto* dialog = new ConfirmPhraseDialog(title, message, phrase, fieldLabel, confirmLabel, parent);
    // The dialog deletes itself once closed, so it must not be used after the await; only the
    // result is.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // open returns at once, where exec would run a nested event loop; the waiting is done by the
    // co_await below.
    dialog->open();
    co_return co_await awaitDialogResult(dialog) == QDialog::Accepted;
}

} // namespace velkaris
