// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "private_pin_dialog.h"

#include "core/private_session/private_session_unlock_notifier.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/dialog_size_hint.h"
#include "shared/widgets/kit_theme.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <exception>

namespace velkaris {

// The mode decides which fields exist: change has three, create has the PIN and its confirmation,
// verify only the PIN. The others stay null, and later code tests for that.
PrivatePinDialog::PrivatePinDialog(PrivatePinPromptMode mode, std::shared_ptr<PrivatePinStorage> storage,
                                   QWidget* parent)
    : SecretPromptDialog(360, 8, parent), m_mode(mode), m_storage(std::move(storage)) {
    QVBoxLayout* layout = column();
    m_explanation = new QLabel(this);
    m_explanation->setWordWrap(true);
    layout->addWidget(m_explanation);
    layout->addSpacing(6);

    if (mode == PrivatePinPromptMode::change) m_current = addField(layout, &m_currentCaption);
    m_pin = addField(layout, &m_pinCaption);
    if (mode != PrivatePinPromptMode::verify) m_confirm = addField(layout, &m_confirmCaption);

    // The error text sits under the field that submits: the PIN field when
    // unlocking, the confirmation otherwise.
    addErrorLine(layout, QStringLiteral("privatePinError"));
    QLabel* error = errorLabel();
    QPalette errorPalette = error->palette();
    errorPalette.setColor(QPalette::WindowText, KitColorScheme::of(this).error);
    error->setPalette(errorPalette);
    error->setStyleSheet(QStringLiteral("color: %1;").arg(KitColorScheme::of(this).error.name()));

    addVisibilityToggle(m_pin, {m_current, m_confirm}, QStringLiteral("privatePinVisibility"));
    addButtons(110);
    if (mode == PrivatePinPromptMode::verify) {
        // Return submits from the last field shown, which is the PIN field only in verify mode.
        connect(m_pin, &QLineEdit::returnPressed, this, [this] { startSubmit(); });
    }
    if (m_confirm) connect(m_confirm, &QLineEdit::returnPressed, this, [this] { startSubmit(); });

    // Must follow the creation of the fields, buttons and visibility toggle, because it sets the
    // texts of them all.
    retranslate();
    (m_current ? m_current : m_pin)->setFocus();
}

void PrivatePinDialog::configureField(QLineEdit* field) {
    // Admits only the digits 0 to 9 but any length, even none, so submit() checks the minimum
    // itself. The field owns the validator.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
}

void PrivatePinDialog::retranslate() {
    switch (m_mode) {
    case PrivatePinPromptMode::create:
        setWindowTitle(tr("Set private PIN"));
        m_explanation->setText(tr("Entries tagged PRIVATE stay locked until this PIN is entered. The PIN is "
                                  "stored only on this device."));
        // The label is blank while busy, which is why setBusy() calls retranslate() after each
        // change.
        primaryButton()->setText(isBusy() ? QString() : tr("Save PIN"));
        break;
    case PrivatePinPromptMode::verify:
        setWindowTitle(tr("Unlock private entry"));
        m_explanation->setText(tr("Enter your private PIN to view or edit this entry."));
        primaryButton()->setText(isBusy() ? QString() : tr("Unlock"));
        break;
    case PrivatePinPromptMode::change:
        setWindowTitle(tr("Change private PIN"));
        m_explanation->setText(tr("Enter your current PIN, then choose a new one."));
        primaryButton()->setText(isBusy() ? QString() : tr("Change PIN"));
        break;
    }
    titleLabel()->setText(windowTitle());
    if (m_currentCaption) m_currentCaption->setText(tr("Current PIN"));
    m_pinCaption->setText(m_mode == PrivatePinPromptMode::change ? tr("New PIN") : tr("PIN"));
    if (m_confirmCaption) m_confirmCaption->setText(tr("Confirm PIN"));
    // Screen readers get the caption as the name of its field; captions the mode did not create
    // are null and skipped.
    for (QLabel* caption : {m_currentCaption, m_pinCaption, m_confirmCaption}) {
        if (caption && caption->buddy()) caption->buddy()->setAccessibleName(caption->text());
    }
    visibilityToggle()->setToolTip(isPinVisible() ? tr("Hide PIN") : tr("Show PIN"));
    visibilityToggle()->setText(visibilityToggle()->toolTip());
    cancelButton()->setText(tr("Cancel"));
}

QSize PrivatePinDialog::sizeHint() const { return dialogSizeHint(this, QDialog::sizeHint()); }

void PrivatePinDialog::setBusy(bool busy) {
    showBusy(busy);
    retranslate();
}

// An empty text hides the error line.
void PrivatePinDialog::setError(const QString& text) {
    errorLabel()->setText(text);
    errorLabel()->setVisible(!text.isEmpty());
}

// Runs as a coroutine that may resume after the dialog was destroyed. Hence `self` is tested after
// a store call before any member is touched, and a failed check reports through refuse(), which
// leaves the dialog open for another try.
QCoro::Task<> PrivatePinDialog::submit() {
    // A second Return or click while the store is working is ignored.
    if (isBusy()) co_return;
    QPointer<PrivatePinDialog> self(this);
    setBusy(true);
    setError(QString());

    // The inputs and the storage pointer are copied before the first suspension, so the store
    // calls do not depend on the dialog staying alive.
    const QString pin = m_pin->text();
    const QString confirmation = m_confirm ? m_confirm->text() : QString();
    const QString current = m_current ? m_current->text() : QString();
    std::shared_ptr<PrivatePinStorage> storage = m_storage;
    // Captures `this`, so it may be called only before the first co_await or after a successful
    // test of `self`.
    const auto refuse = [this](const QString& message) {
        setError(message);
        setBusy(false);
    };
    const QString tooShort = tr("PIN must be at least 4 digits.");
    const QString mismatch = tr("PINs do not match.");
    const QString incorrect = tr("Incorrect PIN.");

    QString failure;
    try {
        switch (m_mode) {
        case PrivatePinPromptMode::create:
            // Length is checked before equality: "123" confirmed as "1234" is reported as too
            // short, not as a mismatch.
            if (pin.size() < kMinimumLength) co_return refuse(tooShort);
            if (pin != confirmation) co_return refuse(mismatch);
            co_await storage->setPin(pin);
            break;
        case PrivatePinPromptMode::verify: {
            if (pin.size() < kMinimumLength) co_return refuse(tooShort);
            const bool ok = co_await storage->verifyPin(pin);
            if (!self) co_return;
            if (!ok) co_return refuse(incorrect);
            break;
        }
        case PrivatePinPromptMode::change: {
            if (current.size() < kMinimumLength || pin.size() < kMinimumLength) co_return refuse(tooShort);
            // The current PIN is verified before the new one is compared with its confirmation, so
            // if both are wrong the user sees "Incorrect PIN." first. setPin() is reached only
            // after both checks pass.
            const bool ok = co_await storage->verifyPin(current);
            if (!self) co_return;
            if (!ok) co_return refuse(incorrect);
            if (pin != confirmation) co_return refuse(mismatch);
            co_await storage->setPin(pin);
            break;
        }
        }
    } catch (const std::exception& e) {
        // Only the text is recorded here, since the dialog may already be gone. Even an exception
        // with an empty message gives a non-null string, so the isNull() test below still sees the
        // failure.
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    if (!self) co_return;
    if (!failure.isNull()) {
        refuse(tr("Error: ") + failure);
        co_return;
    }
    // Busy stays set until the dialog is gone.
    done(QDialog::Accepted);
}

QCoro::Task<PrivatePinPromptResult> showPrivatePinDialog(QWidget* context, ProviderContainer& container,
                                                         std::optional<PrivatePinPromptMode> mode) {
    // Tells a caller that passed no widget from one whose widget was destroyed during the wait;
    // `screen` is null in both cases.
    const bool hadContext = context != nullptr;
    QPointer<QWidget> screen(context);
    // Both objects are read before the first co_await and held by shared pointers, so `container`
    // is not used after a suspension.
    std::shared_ptr<PrivatePinStorage> storage = container.read(privatePinStorageProvider);
    std::shared_ptr<PrivateSessionUnlockNotifier> session = container.read(privateSessionUnlockedProvider);
    // The store is asked only when the caller gave no mode.
    const PrivatePinPromptMode chosen =
        mode ? *mode : (co_await storage->hasPin() ? PrivatePinPromptMode::verify : PrivatePinPromptMode::create);
    if (hadContext && !screen) co_return PrivatePinPromptResult::cancelled;

    auto* dialog = new PrivatePinDialog(chosen, storage, screen ? screen->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int code = co_await awaitDialogResult(dialog);
    if (code != QDialog::Accepted) co_return PrivatePinPromptResult::cancelled;
    // Reached after create and change as well as verify: whoever has just set or proved the PIN
    // need not enter it again.
    session->unlock();
    co_return PrivatePinPromptResult::success;
}

// Cancelling the dialog gives false, and the caller must then not go on.
QCoro::Task<bool> ensurePrivateUnlocked(QWidget* context, ProviderContainer& container) {
    if (container.read(privateSessionUnlockedProvider)->isUnlocked()) co_return true;
    co_return co_await showPrivatePinDialog(context, container) == PrivatePinPromptResult::success;
}

// Saving uses the same guard. When no PIN is stored and the session is locked, the dialog opens in
// create mode, so the first private save sets the PIN.
QCoro::Task<bool> ensurePrivatePinForSave(QWidget* context, ProviderContainer& container) {
    co_return co_await ensurePrivateUnlocked(context, container);
}

} // namespace velkaris
