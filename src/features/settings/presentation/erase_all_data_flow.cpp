// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "erase_all_data_flow.h"

#include "erase_phrase_dialog.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QCheckBox>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace velkaris {

namespace erase_all_data_flow_impl {

// Opens the dialog without a nested event loop and suspends until its result arrives. Accepted is
// the one result that gives true, so Cancel and Escape both count as backing out. The dialog
// deletes itself on close, so a caller must not use the pointer after awaiting this.
QCoro::Task<bool> ask(QDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    co_return co_await awaitDialogResult(dialog) == QDialog::Accepted;
}

// A check box in front of a title and its subtitle.
QWidget* optionRow(const QString& title, const QString& subtitle, bool* flag, QWidget* context) {
    // The row is built without parents; the layout of the row adopts both widgets when they are
    // added. That is why font and colour come from context and not from the label itself.
    auto* box = new QCheckBox(title);
    box->setObjectName(QStringLiteral("eraseOption"));
    // Writes straight through the pointer on each toggle, so flag must outlive the box. The box
    // starts unchecked and sends nothing until the first change, so an untouched option keeps its
    // initial value.
    QObject::connect(box, &QCheckBox::toggled, box, [flag](bool on) { *flag = on; });
    auto* note = new QLabel(subtitle);
    note->setWordWrap(true);
    note->setContentsMargins(26, 0, 0, 6);
    note->setFont(kitFont(KitTextRole::bodySmall, context->font()));
    note->setStyleSheet(QStringLiteral("color: %1;").arg(KitColorScheme::of(context).onSurfaceVariant().name()));
    auto* row = new QWidget;
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(box);
    column->addWidget(note);
    return row;
}

} // namespace erase_all_data_flow_impl
using namespace erase_all_data_flow_impl;

QCoro::Task<std::optional<EraseAllDataOptions>> EraseAllDataFlow::run(QWidget* context) {
    // The screen can be destroyed while the coroutine is suspended, which would leave context
    // dangling. After each await, stillShown() has to pass before context is used again; a screen
    // that is merely hidden ends the flow too.
    QPointer<QWidget> alive(context);
    const auto stillShown = [&alive] { return alive && alive->isVisible(); };

    auto* warning = new ConfirmActionDialog(
        tr("Delete all entries?"),
        tr("All entries, tags, attachments, and proofs on this device will be permanently deleted. Entries on other "
           "devices that have synced remain unchanged there."),
        tr("Cancel"), tr("Continue"), false, context);
    warning->setObjectName(QStringLiteral("eraseWarningDialog"));
    warning->setFilledAction();
    auto* icon = new QLabel(warning);
    icon->setPixmap(FontIcon::pixmap(u"warning", 32, KitColorScheme::of(context).error, context->devicePixelRatioF()));
    // The cast is unchecked, so the dialog's top layout has to remain a QVBoxLayout. Index 0 puts
    // the icon above everything already in it.
    static_cast<QVBoxLayout*>(warning->layout())->insertWidget(0, icon);
    if (!co_await ask(warning) || !stillShown()) co_return std::nullopt;

    // Lives in the coroutine frame, so the addresses given to the check boxes stay valid across
    // the suspension. The choices are already in here when the dialog closes, and are dropped if a
    // later step is cancelled.
    EraseAllDataOptions options;
    auto* choices = new ConfirmActionDialog(tr("Additional cleanup"),
                                            tr("Choose what else should be removed or reset on this device."),
                                            tr("Cancel"), tr("Continue"), false, context);
    choices->setObjectName(QStringLiteral("eraseOptionsDialog"));
    choices->setFilledAction();
    choices->body()->addWidget(optionRow(tr("Delete backup files"),
                                         tr("Removes known .tarvo backups created by Velkaris on this device"),
                                         &options.deleteBackups, context));
    choices->body()->addWidget(optionRow(tr("Delete sync folders"),
                                         tr("Removes velkaris-sync data from the local folder, Google Drive, and iCloud"),
                                         &options.deleteSyncFolders, context));
    choices->body()->addWidget(
        optionRow(tr("Reset sync and backup settings"),
                  tr("Clears saved passwords, auto-sync intervals, and Google sign-in on this device"),
                  &options.resetSyncAndBackupSettings, context));
    if (!co_await ask(choices) || !stillShown()) co_return std::nullopt;

    // The phrase comes last, so options are handed out only after all three dialogs were accepted.
    // Nothing is erased here; that is left to the caller.
    if (!co_await ask(new ErasePhraseDialog(context)) || !stillShown()) co_return std::nullopt;
    co_return options;
}

} // namespace velkaris
