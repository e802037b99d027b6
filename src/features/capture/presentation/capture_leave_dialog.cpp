// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "capture_leave_dialog.h"

#include "shared/widgets/dialog_size_hint.h"
#include "shared/widgets/kit_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

// Builds a modal question with two or three buttons and reports the answer as the dialog's result
// code. The three static functions pick the wording and pass it to this constructor, which does
// the layout and wiring; each button closes the dialog through done() with its own Answer value.
// Dismissing the dialog gives the same code as keepEditing, so a caller has to act on `destroy`
// and `keep` alone. The functions return a heap object that is neither shown nor deleted here, so
// running it and freeing it, directly or through its parent, is left to the caller.
CaptureLeaveDialog::CaptureLeaveDialog(const QString& title, const QString& message,
                                       const QString& destroyLabel, bool withKeep, QWidget* parent,
                                       const QString& cancelLabel)
    : QDialog(parent) {
    setObjectName(QStringLiteral("captureLeaveDialog"));
    setModal(true);
    setWindowTitle(title);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(12);
    m_title = new QLabel(title, this);
    m_title->setFont(kitFont(KitTextRole::titleLarge, font()));
    m_title->setWordWrap(true);
    m_message = new QLabel(message, this);
    m_message->setWordWrap(true);
    layout->addWidget(m_title);
    layout->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    // An empty label, which is the default argument, falls back to "Keep editing".
    // confirmQuestion() passes "Cancel" and gets the same button with the same result code.
    m_keepEditing = new QPushButton(cancelLabel.isEmpty() ? tr("Keep editing") : cancelLabel, this);
    m_keepEditing->setObjectName(QStringLiteral("keepEditing"));
    m_destroy = new QPushButton(destroyLabel, this);
    m_destroy->setObjectName(QStringLiteral("destroyDraft"));
    // The destructive answer in the error colour; keep editing is the quiet one.
    const KitColorScheme& scheme = KitColorScheme::of(parent ? parent : this);
    m_destroy->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; }")
            .arg(scheme.error.name(), scheme.dark ? scheme.surface.name() : QStringLiteral("#ffffff")));
    m_keepEditing->setFlat(true);
    buttons->addWidget(m_keepEditing);
    buttons->addWidget(m_destroy);
    connect(m_keepEditing, &QPushButton::clicked, this, [this] { done(keepEditing); });
    connect(m_destroy, &QPushButton::clicked, this, [this] { done(destroy); });
    // The default button is not the destructive one in either layout: with three answers Enter
    // keeps the draft, with two it stays in the editor.
    if (withKeep) {
        m_keep = new QPushButton(tr("Keep as draft"), this);
        m_keep->setObjectName(QStringLiteral("keepDraft"));
        m_keep->setDefault(true);
        buttons->addWidget(m_keep);
        connect(m_keep, &QPushButton::clicked, this, [this] { done(keep); });
    } else {
        m_keepEditing->setDefault(true);
    }
    layout->addLayout(buttons);
}

CaptureLeaveDialog* CaptureLeaveDialog::draftQuestion(bool editingSavedEntry, QWidget* parent) {
    if (editingSavedEntry) {
        // Both wordings answer with the same `destroy` code, so the caller must remember which
        // question it asked: here it means going back to the saved version, below it means
        // deleting the draft.
        return new CaptureLeaveDialog(
            tr("Discard unsaved changes?"),
            tr("Keep the changes as a draft in the list, or discard them and restore the "
               "last saved version."),
            tr("Discard changes"), true, parent);
    }
    return new CaptureLeaveDialog(
        tr("Leave without saving?"),
        tr("Your text is kept as a draft in the list. You can finish it later. Delete the "
           "draft only if you want to throw it away."),
        tr("Delete draft"), true, parent);
}

CaptureLeaveDialog* CaptureLeaveDialog::discardQuestion(QWidget* parent) {
    return new CaptureLeaveDialog(tr("Discard unsaved changes?"),
                                  tr("If you go back now, your edits will be lost."), tr("Discard changes"),
                                  false, parent);
}

CaptureLeaveDialog* CaptureLeaveDialog::confirmQuestion(const QString& title, const QString& message,
                                                        const QString& yesLabel, QWidget* parent) {
    // Without the keep button, keepButton() is null here too, and "Cancel" becomes the default.
    return new CaptureLeaveDialog(title, message, yesLabel, false, parent, tr("Cancel"));
}

QString CaptureLeaveDialog::titleText() const {
    return m_title->text();
}

QString CaptureLeaveDialog::messageText() const {
    return m_message->text();
}

QSize CaptureLeaveDialog::sizeHint() const {
    return dialogSizeHint(this, QDialog::sizeHint());
}

} // namespace velkaris
