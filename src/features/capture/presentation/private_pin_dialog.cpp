// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "private_pin_dialog.h"

#include "features/capture/data/private_session_unlock_notifier.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/dialog_size_hint.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"
#include "shared/widgets/secret_field.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <exception>

namespace velkaris {

// The mode decides which fields exist: create shows PIN and confirmation, verify the PIN alone,
// change the current PIN, the new one and its confirmation. A field that is left out keeps its
// pointer and its caption null, and the other methods test for that instead of asking the mode
// again.
PrivatePinDialog::PrivatePinDialog(PrivatePinPromptMode mode, std::shared_ptr<PrivatePinStorage> storage,
                                   QWidget* parent)
    : QDialog(parent), m_mode(mode), m_storage(std::move(storage)) {
    setModal(true);
    setMinimumWidth(360);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(8);

    m_title = new QLabel(this);
    m_title->setFont(kitFont(KitTextRole::titleLarge, font()));
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    m_explanation = new QLabel(this);
    m_explanation->setWordWrap(true);
    layout->addWidget(m_explanation);
    layout->addSpacing(6);

    // Fields are appended to the layout as they are created, so the order of these three calls is
    // the order on screen. It also gives the Tab order, which Qt takes from the order of creation.
    if (mode == PrivatePinPromptMode::change) m_current = addField(layout, &m_currentCaption);
    m_pin = addField(layout, &m_pinCaption);
    if (mode != PrivatePinPromptMode::verify) m_confirm = addField(layout, &m_confirmCaption);

    // The error text sits under the field that submits: the PIN field when
    // unlocking, the confirmation otherwise.
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("privatePinError"));
    m_error->setWordWrap(true);
    m_error->setFont(kitFont(KitTextRole::bodySmall, font()));
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, KitColorScheme::of(this).error);
    m_error->setPalette(errorPalette);
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(KitColorScheme::of(this).error.name()));
    m_error->hide();
    layout->addWidget(m_error);

    // Created after the fields because it takes their pointers; in verify mode both entries of the
    // list are null.
    m_toggle = new PasswordVisibilityAction(m_pin, {m_current, m_confirm});
    m_toggle->setObjectName(QStringLiteral("privatePinVisibility"));
    // Flipping the visibility changes the wording of the toggle itself, which retranslate() picks
    // from the new state.
    connect(m_toggle, &PasswordVisibilityAction::obscuredChanged, this, [this] { retranslate(); });

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_cancel->setFlat(true);
    m_main = new QPushButton(this);
    m_main->setMinimumWidth(110);
    // Enter is handled per field below; no button is the dialog's default.
    for (QPushButton* b : {m_cancel, m_main}) {
        // Qt makes push buttons in a dialog auto-default. Without these calls Enter in a field
        // would also press a button, and Cancel, created first, could be the one.
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_main);
    layout->addLayout(buttons);

    // A child of the button and in no layout, so setBusy() places it by hand in the button's own
    // coordinates.
    m_ring = new ProgressRing(18, 2.0, m_main);
    m_ring->hide();

    connect(m_cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(m_main, &QPushButton::clicked, this, [this] { startSubmit(); });
    // With a confirmation field present, Enter in the PIN field does nothing, because the
    // confirmation is still to be typed.
    if (mode == PrivatePinPromptMode::verify) {
        connect(m_pin, &QLineEdit::returnPressed, this, [this] { startSubmit(); });
    }
    if (m_confirm) connect(m_confirm, &QLineEdit::returnPressed, this, [this] { startSubmit(); });

    // Must come after all widgets are built: the toggle, both buttons and the PIN caption are used
    // there without a null check.
    retranslate();
    (m_current ? m_current : m_pin)->setFocus();
}

// The validator lets in digits only, and its pattern also matches the empty text, so a field can
// be cleared. It sets no length; submit() checks that. The field owns the validator.
QLineEdit* PrivatePinDialog::addField(QBoxLayout* layout, QLabel** caption) {
    QLineEdit* field = addSecretField(layout, caption);
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), field));
    field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    return field;
}

// isHidden() tells whether the label itself was hidden, so an error is reported even while the
// dialog as a whole is not on screen; isVisible() would miss it then.
QString PrivatePinDialog::errorText() const { return m_error->isHidden() ? QString() : m_error->text(); }

// Sets the texts from the mode, the busy flag and the toggle's state, so it can run again at any
// time: at construction, on a language change, when the toggle flips and when busy changes. The
// blank main button while busy has to be decided here, or a language change during a submit would
// put the label back under the ring.
void PrivatePinDialog::retranslate() {
    switch (m_mode) {
    case PrivatePinPromptMode::create:
        setWindowTitle(tr("Set private PIN"));
        m_explanation->setText(tr("Entries tagged PRIVATE stay locked until this PIN is entered. The PIN is "
                                  "stored only on this device."));
        m_main->setText(m_busy ? QString() : tr("Save PIN"));
        break;
    case PrivatePinPromptMode::verify:
        setWindowTitle(tr("Unlock private entry"));
        m_explanation->setText(tr("Enter your private PIN to view or edit this entry."));
        m_main->setText(m_busy ? QString() : tr("Unlock"));
        break;
    case PrivatePinPromptMode::change:
        setWindowTitle(tr("Change private PIN"));
        m_explanation->setText(tr("Enter your current PIN, then choose a new one."));
        m_main->setText(m_busy ? QString() : tr("Change PIN"));
        break;
    }
    m_title->setText(windowTitle());
    if (m_currentCaption) m_currentCaption->setText(tr("Current PIN"));
    m_pinCaption->setText(m_mode == PrivatePinPromptMode::change ? tr("New PIN") : tr("PIN"));
    if (m_confirmCaption) m_confirmCaption->setText(tr("Confirm PIN"));
    // Gives each field its caption as the name a screen reader speaks. Captions the mode leaves
    // out are null and are skipped.
    for (QLabel* caption : {m_currentCaption, m_pinCaption, m_confirmCaption}) {
        if (caption && caption->buddy()) caption->buddy()->setAccessibleName(caption->text());
    }
    m_toggle->setToolTip(isPinVisible() ? tr("Hide PIN") : tr("Show PIN"));
    m_toggle->setText(m_toggle->toolTip());
    m_cancel->setText(tr("Cancel"));
}

QSize PrivatePinDialog::sizeHint() const { return dialogSizeHint(this, QDialog::sizeHint()); }

void PrivatePinDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

bool PrivatePinDialog::isPinVisible() const { return !m_toggle->isObscured(); }

// The flag is set before retranslate() runs, since that reads it to blank or restore the main
// button's label.
void PrivatePinDialog::setBusy(bool busy) {
    m_busy = busy;
    m_cancel->setEnabled(!busy);
    m_main->setEnabled(!busy);
    // While busy the main button shows the ring in place of its label.
    m_ring->setColor(KitColorScheme::of(this).primary);
    // Centres the ring anew each time because the button's width follows its label and language: a
    // button 110 wide and a ring 18 wide give x = (110 - 18) / 2 = 46.
    m_ring->move((m_main->width() - m_ring->width()) / 2, (m_main->height() - m_ring->height()) / 2);
    m_ring->setVisible(busy);
    retranslate();
}

// Escape arrives here. The Cancel button and a successful submit call done() directly and so pass
// this check by; Cancel is disabled while busy, and the submit has to close the dialog with the
// flag still set.
void PrivatePinDialog::reject() {
    if (m_busy) return;
    QDialog::reject();
}

void PrivatePinDialog::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// An empty text hides the label, which also makes errorText() return an empty string.
void PrivatePinDialog::setError(const QString& text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void PrivatePinDialog::startSubmit() {
    // Runs on its own; the dialog's guard pointer inside stops it touching a
    // dialog that has gone.
    [[maybe_unused]] auto task = submit();
}

QCoro::Task<> PrivatePinDialog::submit() {
    // A second Enter while the store is still working ends here, so one dialog runs one submit at
    // a time.
    if (m_busy) co_return;
    QPointer<PrivatePinDialog> self(this);
    setBusy(true);
    setError(QString());

    // The inputs and the store pointer are copied into the coroutine before the first wait. The
    // dialog may be destroyed during a wait, and its fields and m_storage with it.
    const QString pin = m_pin->text();
    const QString confirmation = m_confirm ? m_confirm->text() : QString();
    const QString current = m_current ? m_current->text() : QString();
    std::shared_ptr<PrivatePinStorage> storage = m_storage;
    // Holds a plain this, so after a wait it may be called only once self has been tested.
    const auto refuse = [this](const QString& message) {
        setError(message);
        setBusy(false);
    };
    const QString tooShort = tr("PIN must be at least 4 digits.");
    const QString mismatch = tr("PINs do not match.");
    const QString incorrect = tr("Incorrect PIN.");

    // Null stands for no failure. An exception with an empty text gives an empty but not null
    // string and still counts as one.
    QString failure;
    try {
        switch (m_mode) {
        case PrivatePinPromptMode::create:
            // Length comes before equality: "123" is too short whatever the confirmation says,
            // while "1234" against "1243" is a mismatch. In both cases the store is not touched.
            if (pin.size() < kMinimumLength) co_return refuse(tooShort);
            if (pin != confirmation) co_return refuse(mismatch);
            co_await storage->setPin(pin);
            break;
        case PrivatePinPromptMode::verify: {
            // This dialog saves no PIN shorter than four digits, so a shorter one is refused
            // without asking the store.
            if (pin.size() < kMinimumLength) co_return refuse(tooShort);
            const bool ok = co_await storage->verifyPin(pin);
            if (!self) co_return;
            if (!ok) co_return refuse(incorrect);
            break;
        }
        case PrivatePinPromptMode::change: {
            // The order decides which message shows: lengths first, then the current PIN, then the
            // confirmation. With a wrong current PIN and a mismatch together the user reads
            // "Incorrect PIN." The new PIN is written only after all three checks pass.
            if (current.size() < kMinimumLength || pin.size() < kMinimumLength) co_return refuse(tooShort);
            const bool ok = co_await storage->verifyPin(current);
            if (!self) co_return;
            if (!ok) co_return refuse(incorrect);
            if (pin != confirmation) co_return refuse(mismatch);
            co_await storage->setPin(pin);
            break;
        }
        }
    } catch (const std::exception& e) {
        // startSubmit() drops the task, so an exception leaving this coroutine would reach nobody;
        // it is turned into text for the error label.
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("unknown failure");
    }
    // Covers the waits on setPin() and the exceptions, after which nothing has tested the dialog
    // yet.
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
    // Remembers whether a widget was given at all. Later a null screen alone could mean either
    // "none was given", which still shows a dialog without parent, or "destroyed during the wait",
    // which cancels.
    const bool hadContext = context != nullptr;
    QPointer<QWidget> screen(context);
    // Both objects are read before the first wait and held by shared pointers, so the container is
    // not needed after it.
    std::shared_ptr<PrivatePinStorage> storage = container.read(privatePinStorageProvider);
    std::shared_ptr<PrivateSessionUnlockNotifier> session = container.read(privateSessionUnlockedProvider);
    const PrivatePinPromptMode chosen =
        mode ? *mode : (co_await storage->hasPin() ? PrivatePinPromptMode::verify : PrivatePinPromptMode::create);
    if (hadContext && !screen) co_return PrivatePinPromptResult::cancelled;

    // The parent is the top-level window, not the widget passed in, so the dialog is modal to that
    // whole window.
    auto* dialog = new PrivatePinDialog(chosen, storage, screen ? screen->window() : nullptr);
    // The dialog deletes itself when it closes; after the wait below only the result code may be
    // used, not the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int code = co_await awaitDialogResult(dialog);
    if (code != QDialog::Accepted) co_return PrivatePinPromptResult::cancelled;
    session->unlock();
    co_return PrivatePinPromptResult::success;
}

// No mode is passed on, so with no PIN stored yet the user is asked to create one, and doing so
// satisfies the guard.
QCoro::Task<bool> ensurePrivateUnlocked(QWidget* context, ProviderContainer& container) {
    if (container.read(privateSessionUnlockedProvider)->isUnlocked()) co_return true;
    co_return co_await showPrivatePinDialog(context, container) == PrivatePinPromptResult::success;
}

QCoro::Task<bool> ensurePrivatePinForSave(QWidget* context, ProviderContainer& container) {
    co_return co_await ensurePrivateUnlocked(context, container);
}

} // namespace velkaris
