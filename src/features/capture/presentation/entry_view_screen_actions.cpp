// The top bar's actions of the entry view: edit, prove, share, trash and
// delete, and unlocking a private entry.

// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "entry_view_screen.h"

#include "core/debug/secret_redaction.h"
#include "core/debug/velkaris_log.h"
#include "core/entry/entries_repository.h"
#include "core/router/app_router.h"
#include "core/tags/tag_utils.h"
#include "features/capture/data/entry_share_service.h"
#include "core/attachments/attachment_service.h"
#include "shared/private_entry/private_pin_dialog.h"
#include "features/proof/data/proof_service.h"
#include "features/proof/presentation/prove_entry_flow.h"
#include "shared/utils/share_position_origin.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/confirm_action_dialog.h"
#include "shared/widgets/dialog_result.h"

#include <QClipboard>
#include <QGuiApplication>

namespace velkaris {

// Resolves the id to edit from the root, opens it on the capture route and reloads once that route
// returns. With root 5 proven and also current, the store may answer 9: the snack bar tells of the
// copy and "/capture?id=9" opens.
QCoro::Task<> EntryViewScreen::openEdit() {
    if (!m_bundle)
        co_return;
    // The screen can be destroyed during any co_await below. The guarded pointer then turns null,
    // so it is tested after each resume before a member is touched.
    QPointer<EntryViewScreen> self(this);
    if (isPrivate()) {
        const bool unlocked = co_await ensurePrivateUnlocked(this, m_container);
        if (!self || !unlocked)
            co_return;
    }
    std::shared_ptr<EntriesRepository> store = m_container.read(entriesRepositoryProvider);
    // Both values are taken before the store is asked, because a load that runs during the wait
    // can replace m_bundle.
    const std::int64_t currentId = m_bundle->current.entry.id;
    const bool rootProven = m_bundle->rootIsProven;
    std::int64_t editId = 0;
    try {
        auto resolving = store->resolveEditEntryId(m_bundle->rootEntryId);
        editId = co_await std::move(resolving);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (self)
            AppSnackBar::show(this, tr("Error: ") + text);
        co_return;
    }
    if (!self)
        co_return;
    // A new id alone is not enough: the root must be proven too. If the current entry was already
    // copy 9 and 9 comes back, nothing is announced.
    if (editId != currentId && rootProven)
        AppSnackBar::show(this, tr("An editable copy was created. The proven original stays unchanged."));
    std::shared_ptr<AppRouter> router = m_container.read(appRouterProvider);
    auto editing = router->pushForResult(QStringLiteral("/capture?id=%1").arg(editId));
    co_await std::move(editing);
    if (!self)
        co_return;
    // The route's result is ignored, so the reload runs even when the editor was left without a
    // change.
    co_await load();
}

// Proves the root, whichever mode is shown. m_proving turns away a second call while the flow
// runs.
QCoro::Task<> EntryViewScreen::proveEntry() {
    if (!m_bundle || m_proving)
        co_return;
    QPointer<EntryViewScreen> self(this);
    m_proving = true;
    refreshUi();
    auto running = runProveEntryFlow(this, m_bundle->root, m_container);
    const ProveEntryFlowResult result = co_await std::move(running);
    if (!self)
        co_return;
    // Cleared before the result is looked at, so a cancelled or failed run frees the action as
    // well.
    m_proving = false;
    refreshUi();
    if (!result.error && !result.cancelled) {
        // The key grows only after a run with neither error nor cancellation; otherwise the loaded
        // state stays as it was.
        ++m_proofRefreshKey;
        co_await load();
    }
}

void EntryViewScreen::showProveUnavailable() {
    std::shared_ptr<ProofService> proofs = m_container.read(proofServiceProvider);
    const bool canCreate = m_container.read(canCreateProofProvider)->state();
    // An empty status stands for an entry with no known proof.
    const std::optional<ProofStatus> status =
        m_latestProof ? std::optional<ProofStatus>(m_latestProof->status) : std::nullopt;
    const std::optional<QString> message =
        proofUnavailableUserMessage(*proofs, status, canCreate, isLocked());
    AppSnackBar::show(this, message.value_or(tr("This proof action is currently unavailable.")));
}

// Shares the visible entry, which is the root in proven mode. Every exit that leaves the screen
// alive goes through finish(), or later presses would be ignored.
QCoro::Task<> EntryViewScreen::shareEntry() {
    if (!m_bundle || m_sharing)
        co_return;
    QPointer<EntryViewScreen> self(this);
    // Held from the first press, so a second quick press starts nothing.
    m_sharing = true;
    refreshUi();
    // Captures the raw this, so self must be tested before each call; exits with the screen gone
    // skip it.
    auto finish = [this] {
        m_sharing = false;
        refreshUi();
    };
    if (isPrivate()) {
        const bool unlocked = co_await ensurePrivateUnlocked(this, m_container);
        if (!self)
            co_return;
        if (!unlocked || !m_shareAction) {
            finish();
            co_return;
        }
    }
    // The sheet points at the share action (the window's middle when the
    // action has no size).
    const QRect anchor = sharePositionOriginFor(m_shareAction).toAlignedRect();
    // A copy, because visibleEntry() returns a pointer and a load during the share could replace
    // what it points to.
    const EntryWithTags visible = *visibleEntry();
    std::shared_ptr<EntryShareService> service = m_container.read(entryShareServiceProvider);
    // Stays false when sharing throws, so the history is read again only after an outcome that
    // reports a record.
    bool logged = false;
    try {
        auto sharing = service->shareEntry(visible, anchor, tr("Source"));
        const EntryShareOutcome outcome = co_await std::move(sharing);
        if (!self)
            co_return;
        logged = outcome.logged;
        if (outcome.text) {
            // Some targets ignore the file: the text is on the clipboard too.
            QGuiApplication::clipboard()->setText(*outcome.text);
            AppSnackBar::show(
                this, tr("Text copied — paste in Slack or Mail with ⌘V if the share target stays empty."));
        }
    } catch (...) {
        if (!self)
            co_return;
        VelkarisLog::w(QStringLiteral("EntryView"), QStringLiteral("sharing failed"),
                       std::current_exception());
        AppSnackBar::show(this, tr("Could not open the share sheet."));
    }
    if (logged) {
        // Has its own handler: the share is already done, so a failed reread is only logged and
        // finish() still runs. The visible id is asked for again because the mode may have changed
        // meanwhile.
        try {
            co_await loadAttachmentsFor(visibleEntryId());
        } catch (...) {
            VelkarisLog::w(QStringLiteral("EntryView"), QStringLiteral("reading the share history failed"),
                           std::current_exception());
        }
        if (!self)
            co_return;
    }
    finish();
}

// Gives true only for the accepting button; every other way of closing counts as no.
QCoro::Task<bool> EntryViewScreen::confirm(const QString& title, const QString& text,
                                           const QString& yesLabel) {
    QPointer<EntryViewScreen> self(this);
    auto* dialog = new ConfirmActionDialog(title, text, tr("Cancel"), yesLabel, true, this);
    // open() returns at once, and the answer arrives through the awaited result while the event
    // loop keeps running.
    dialog->open();
    const int answer = co_await awaitDialogResult(dialog);
    // The dialog is a child of the screen and dies with it, so it must not be touched on this
    // path.
    if (!self)
        co_return false;
    dialog->deleteLater();
    co_return answer == QDialog::Accepted;
}

// Goes back when there is a route to return to, otherwise to "/". Navigation may end this screen,
// so callers do nothing after it.
void EntryViewScreen::leaveAfterRemoval(const QString& message) {
    AppSnackBar::show(this, message);
    std::shared_ptr<AppRouter> router = m_container.read(appRouterProvider);
    if (router->canPop())
        router->pop();
    else
        router->go(QStringLiteral("/"));
}

QCoro::Task<> EntryViewScreen::confirmMoveToTrash() {
    if (!m_bundle)
        co_return;
    QPointer<EntryViewScreen> self(this);
    const QString title = tr("Move to trash?");
    const QString message = tr("The entry will be kept in the trash for 30 days and can be restored. It "
                               "syncs to your other devices via the TRASH tag.");
    const QString action = tr("Move to trash");
    const bool yes = co_await confirm(title, message, action);
    // The bundle is tested again because a load may have changed it while the dialog was open.
    if (!self || !yes || !m_bundle)
        co_return;
    // The current entry is the target even while the proven original shows: with root 5 and
    // current 9, 9 goes to the trash.
    const std::int64_t target = m_bundle->current.entry.id;
    m_loading = true;
    refreshUi();
    std::shared_ptr<EntriesRepository> store = m_container.read(entriesRepositoryProvider);
    try {
        auto trashing = store->moveToTrash(target);
        co_await std::move(trashing);
        if (!self)
            co_return;
        // Reset before leaving, since the lines at the end are reached only after a failure.
        m_loading = false;
        leaveAfterRemoval(tr("Entry moved to trash."));
        co_return;
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (!self)
            co_return;
        AppSnackBar::show(this, tr("Error: ") + text);
    }
    m_loading = false;
    refreshUi();
}

QCoro::Task<> EntryViewScreen::confirmPermanentDelete() {
    if (!m_bundle)
        co_return;
    QPointer<EntryViewScreen> self(this);
    const QString title = tr("Delete permanently?");
    const QString message = tr("This entry and its attachments will be removed forever. This cannot be undone.");
    const QString action = tr("Delete");
    const bool yes = co_await confirm(title, message, action);
    if (!self || !yes || !m_bundle)
        co_return;
    const std::int64_t target = m_bundle->current.entry.id;
    m_loading = true;
    refreshUi();
    // Both services are held by local shared pointers, so the two deletions can finish even if the
    // screen closes in between.
    std::shared_ptr<EntriesRepository> store = m_container.read(entriesRepositoryProvider);
    std::shared_ptr<AttachmentService> attachments = m_container.read(attachmentServiceProvider);
    try {
        // The files first (only those no other row names), then the entry.
        auto deletingFiles = attachments->deleteAllForEntry(target);
        co_await std::move(deletingFiles);
        // Skipped when removing the files throws, so the entry then remains and the error is
        // shown.
        auto deleting = store->deleteEntry(target);
        co_await std::move(deleting);
        if (!self)
            co_return;
        m_loading = false;
        leaveAfterRemoval(tr("Entry deleted."));
        co_return;
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (!self)
            co_return;
        AppSnackBar::show(this, tr("Error: ") + text);
    }
    // Only a failure gets here: the screen stays and leaves its loading state.
    m_loading = false;
    refreshUi();
}

// Reloads only after a successful unlock; a refused one changes nothing here.
QCoro::Task<> EntryViewScreen::unlock() {
    QPointer<EntryViewScreen> self(this);
    const bool unlocked = co_await ensurePrivateUnlocked(this, m_container);
    if (!self || !unlocked)
        co_return;
    co_await load();
}

} // namespace velkaris
