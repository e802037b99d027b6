// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "dev_unlock_dialog.h"

#include "core/security/developer_mode.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/progress_ring.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace velkaris {

namespace dev_unlock_dialog_impl {
constexpr int kSpinnerSize = 18;
constexpr int kFieldLines = 4;
} // namespace dev_unlock_dialog_impl
using namespace dev_unlock_dialog_impl;

// The labels and buttons are created without text and filled by retranslate() at the end, the same
// path a later language change takes. The height is read from sizeHint() after that, since it
// depends on the texts.
DevUnlockDialog::DevUnlockDialog(ProviderContainer& container, QWidget* parent)
    : QDialog(parent), m_container(container) {
    setObjectName(QStringLiteral("devUnlockDialog"));
    setModal(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    m_title = new QLabel(this);
    m_title->setFont(kitFont(KitTextRole::titleLarge, font()));
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_fieldLabel = new QLabel(this);
    m_field = new QPlainTextEdit(this);
    m_field->setObjectName(QStringLiteral("devUnlockToken"));
    // Tab moves on to the next control instead of putting a tab character into the token.
    m_field->setTabChangesFocus(true);
    m_field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Tokens are base64 text: no input-method help that could change them.
    m_field->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    m_field->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const int line = m_field->fontMetrics().lineSpacing();
    // Room for kFieldLines rows plus the document margin above and below and 4 spare pixels. With
    // a line spacing of 16 and a margin of 4 that is 16 * 4 + 2 * 4 + 4 = 76.
    m_field->setFixedHeight(line * kFieldLines + 2 * int(m_field->document()->documentMargin()) + 4);
    m_fieldLabel->setBuddy(m_field);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("devUnlockError"));
    m_error->setWordWrap(true);
    m_error->hide();
    column->addWidget(m_title);
    column->addWidget(m_text);
    column->addWidget(m_fieldLabel);
    column->addWidget(m_field);
    column->addWidget(m_error);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(this);
    m_unlock = new QPushButton(this);
    m_unlock->setDefault(true);
    m_unlock->setMinimumWidth(110);
    m_spinner = new ProgressRing(kSpinnerSize, 2, m_unlock);
    m_spinner->hide();
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_unlock);
    column->addLayout(buttons);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_busy) reject();
    });
    // The coroutine starts at once and keeps running after its task object is dropped, so nothing
    // has to hold on to `t`.
    connect(m_unlock, &QPushButton::clicked, this, [this] { [[maybe_unused]] auto t = redeem(); });
    retranslate();
    resize(460, sizeHint().height());
}

// Also runs while a token is being checked, so the button text stays blank then and does not
// appear under the spinner. The error colour is set here because changeEvent() uses this method
// for palette changes too.
void DevUnlockDialog::retranslate() {
    setWindowTitle(tr("Developer unlock"));
    m_title->setText(tr("Developer unlock"));
    m_text->setText(tr("Paste a signed unlock token issued by the Velkaris team to enable developer tools on this "
                       "store build."));
    m_fieldLabel->setText(tr("Unlock token"));
    m_cancel->setText(tr("Cancel"));
    m_unlock->setText(m_busy ? QString() : tr("Unlock"));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(KitColorScheme::of(this).error.name()));
}

// The spinner is in no layout, so it is centred by hand each time from the button's current size:
// on a button 110 wide it starts at x = (110 - 18) / 2 = 46.
void DevUnlockDialog::setBusy(bool busy) {
    m_busy = busy;
    m_cancel->setEnabled(!busy);
    m_unlock->setEnabled(!busy);
    m_unlock->setText(busy ? QString() : tr("Unlock"));
    m_spinner->move((m_unlock->width() - kSpinnerSize) / 2, (m_unlock->height() - kSpinnerSize) / 2);
    m_spinner->setVisible(busy);
}

// An empty `reason` means the token was accepted, and developer mode is then switched on before
// the dialog closes. Any other outcome ends the busy state and shows the reason. The check of
// m_busy keeps a second call from starting another redemption during the first.
QCoro::Task<> DevUnlockDialog::redeem() {
    if (m_busy) co_return;
    QPointer<DevUnlockDialog> self(this);
    setBusy(true);
    m_error->clear();
    m_error->hide();
    std::optional<QString> reason;
    try {
        // The notifier trims the text itself.
        std::shared_ptr<DevUnlockNotifier> access = m_container.read(developerAccessProvider);
        // `access` is held by the coroutine itself, so the notifier stays alive until the check
        // ends, even if the dialog does not.
        auto checking = access->redeemToken(m_field->toPlainText());
        reason = co_await std::move(checking);
    } catch (const std::exception&) {
        // The packaged keys could not be read: no token can be checked.
        reason = QStringLiteral("Invalid token");
    }
    // Escape can still close the dialog during the wait, and showDevUnlockDialogIfAllowed() has it
    // deleted on close. `self` must therefore be tested before any member is touched. In that case
    // developer mode is not switched on here.
    if (!self || !isVisible()) co_return;
    if (!reason) {
        try {
            std::shared_ptr<DeveloperModeToggleNotifier> toggle = m_container.read(developerModeToggleProvider);
            auto switching = toggle->setEnabled(true);
            co_await std::move(switching);
        } catch (...) {
            // The unlock is stored; the switch stays as it was and can be set on the page.
        }
        // Tested again because the second wait gives the dialog another chance to disappear.
        if (self && isVisible()) accept();
        co_return;
    }
    setBusy(false);
    // The reasons come from the token check and read the same in both languages.
    m_error->setText(reason->isEmpty() ? QStringLiteral("Invalid token") : *reason);
    m_error->show();
}

void DevUnlockDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) retranslate();
}

// Opens the dialog whenever the state does not show an unlocked value, which includes a state that
// shows no value at all.
QCoro::Task<> showDevUnlockDialogIfAllowed(QWidget* page, ProviderContainer& container) {
    const AsyncValue<DeveloperAccess> access = container.read(developerAccessProvider)->state();
    if (access.showsValue() && access.value()->unlocked) co_return;
    QPointer<QWidget> alive(page);
    auto* dialog = new DevUnlockDialog(container, page);
    // The dialog deletes itself on closing, so only the awaited result is used afterwards, not the
    // pointer. open() returns immediately, and the waiting happens in awaitDialogResult().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    const int result = co_await awaitDialogResult(dialog);
    // The page may have been destroyed or hidden while the dialog was open, so an accepted result
    // alone is not enough to show the notice.
    if (result == QDialog::Accepted && alive && alive->isVisible())
        AppSnackBar::show(alive, DevUnlockDialog::tr("Developer tools unlocked."));
}

} // namespace velkaris
