// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "backup_password_dialog.h"

#include "shared/widgets/dialog_result.h"
#include "shared/widgets/dialog_size_hint.h"
#include "shared/widgets/kit_theme.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <limits>

namespace velkaris {

BackupPasswordDialog::BackupPasswordDialog(BackupPasswordPromptMode mode,
                                           std::shared_ptr<BackupPasswordStorage> storage, QWidget* parent)
    : SecretPromptDialog(380, 12, parent), m_mode(mode), m_storage(std::move(storage)) {
    setObjectName(QStringLiteral("backupPasswordDialog"));

    // Intro, fields and error line scroll together when the window is too
    // small for them; title and buttons stay in view.
    auto* content = new QWidget;
    auto* fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(8);
    m_intro = new QLabel(content);
    m_intro->setWordWrap(true);
    fields->addWidget(m_intro);
    fields->addSpacing(6);
    if (mode == BackupPasswordPromptMode::change) m_current = addField(fields, &m_currentCaption);
    m_new = addField(fields, &m_newCaption);
    m_confirm = addField(fields, &m_confirmCaption);

    addErrorLine(fields, QStringLiteral("backupPasswordError"));
    fields->addStretch(1);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    column()->addWidget(m_scroll, 1);

    // Only the new-password field carries the button; it shows or hides all three.
    addVisibilityToggle(m_new, {m_current, m_confirm}, QStringLiteral("backupPasswordVisibility"));
    addButtons(140);
    for (QLineEdit* field : {m_current, m_new, m_confirm}) {
        if (field) connect(field, &QLineEdit::returnPressed, this, [this] { startSubmit(); });
    }

    retranslate();
    (m_current ? m_current : m_new)->setFocus();
}

void BackupPasswordDialog::configureField(QLineEdit* field) {
    // A password is taken as typed, however long.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
}

QSize BackupPasswordDialog::sizeHint() const {
    // The scroll area offers its content's height at an unwrapped width; the
    // dialog asks for all of it at the width it will have, and the window
    // decides what fits.
    QSize hint = dialogSizeHint(this, QDialog::sizeHint());
    const QMargins margins = layout()->contentsMargins();
    const QWidget* content = m_scroll->widget();
    const int contentWidth = hint.width() - margins.left() - margins.right();
    const int contentHeight =
        content->hasHeightForWidth() ? content->heightForWidth(contentWidth) : content->sizeHint().height();
    hint.rheight() += std::max(0, contentHeight - m_scroll->sizeHint().height());
    return hint;
}

void BackupPasswordDialog::retranslate() {
    if (m_mode == BackupPasswordPromptMode::create) {
        setWindowTitle(tr("Set backup password"));
        m_intro->setText(tr("Choose a password (at least 8 characters). It is stored only on this device and "
                            "used for backup export/import and sync."));
        m_newCaption->setText(tr("Backup password"));
        primaryButton()->setText(isBusy() ? QString() : tr("Save password"));
    } else {
        setWindowTitle(tr("Change backup password"));
        m_intro->setText(tr("Enter your current backup password, then choose a new one."));
        m_currentCaption->setText(tr("Current password"));
        m_newCaption->setText(tr("New password"));
        primaryButton()->setText(isBusy() ? QString() : tr("Change password"));
    }
    titleLabel()->setText(windowTitle());
    m_confirmCaption->setText(tr("Confirm password"));
    for (QLabel* caption : {m_currentCaption, m_newCaption, m_confirmCaption}) {
        if (caption) caption->buddy()->setAccessibleName(caption->text());
    }
    visibilityToggle()->setToolTip(isObscured() ? tr("Show PIN") : tr("Hide PIN"));
    visibilityToggle()->setText(visibilityToggle()->toolTip());
    cancelButton()->setText(tr("Cancel"));
}

void BackupPasswordDialog::changeEvent(QEvent* event) {
    SecretPromptDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        setError(errorLabel()->text());
}

void BackupPasswordDialog::setBusy(bool busy) {
    if (busy) {
        auto* focused = qobject_cast<QLineEdit*>(focusWidget());
        m_focusBeforeBusy = focused && focused->hasFocus() ? focused : nullptr;
    }
    for (QLineEdit* field : {m_current, m_new, m_confirm}) {
        if (field) field->setEnabled(!busy);
    }
    showBusy(busy);
    retranslate();
    if (!busy && m_focusBeforeBusy) m_focusBeforeBusy->setFocus();
}

void BackupPasswordDialog::setError(const QString& text) {
    // Through a style sheet: the application's own sheet colours labels.
    QLabel* error = errorLabel();
    error->setStyleSheet(QStringLiteral("color: %1;").arg(KitColorScheme::of(this).error.name()));
    error->setText(text);
    error->setVisible(!text.isEmpty());
    if (text.isEmpty() || !isVisible()) return;
    // Grow to show the line where the screen allows it; scroll to it otherwise.
    m_scroll->widget()->adjustSize();
    int wanted = sizeHint().height();
    if (const QScreen* s = screen()) wanted = std::min(wanted, s->availableGeometry().height() * 9 / 10);
    if (wanted > height()) resize(width(), wanted);
    m_scroll->ensureWidgetVisible(error);
}

QCoro::Task<> BackupPasswordDialog::submit() {
    if (isBusy()) co_return;
    QPointer<BackupPasswordDialog> self(this);
    setBusy(true);
    setError(QString());

    // Exactly as typed: blanks at either end belong to the password.
    const QString password = m_new->text();
    const QString confirmation = m_confirm->text();
    const QString current = m_current ? m_current->text() : QString();
    const bool checkCurrent = m_mode == BackupPasswordPromptMode::change;
    std::shared_ptr<BackupPasswordStorage> storage = m_storage;

    // The checks run in this order, so a wrong current password is reported
    // before a new one that is too short.
    QString problem;
    QString failure;
    bool written = false;
    try {
        if (checkCurrent) {
            const std::optional<QString> stored = co_await storage->readPassword();
            if (!self) co_return;
            if (!stored || stored->isEmpty() || *stored != current) problem = tr("Incorrect current password.");
        }
        if (problem.isNull() && password.size() < kMinimumLength) {
            problem = tr("Password must be at least 8 characters.");
        } else if (problem.isNull() && password != confirmation) {
            problem = tr("Passwords do not match.");
        }
        if (problem.isNull()) {
            co_await storage->writePassword(password);
            written = true;
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (!self) co_return;
    if (!failure.isNull()) problem = tr("Error: ") + failure;
    if (!written) {
        setError(problem);
        setBusy(false);
        co_return;
    }
    // Busy stays set until the dialog is gone.
    done(QDialog::Accepted);
}

QCoro::Task<BackupPasswordPromptResult> showBackupPasswordDialog(QWidget* context, ProviderContainer& container,
                                                                 BackupPasswordPromptMode mode) {
    std::shared_ptr<BackupPasswordStorage> storage = container.read(backupPasswordStorageProvider);
    auto* dialog = new BackupPasswordDialog(mode, std::move(storage), context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int code = co_await awaitDialogResult(dialog);
    co_return code == QDialog::Accepted ? BackupPasswordPromptResult::success : BackupPasswordPromptResult::cancelled;
}

} // namespace velkaris
