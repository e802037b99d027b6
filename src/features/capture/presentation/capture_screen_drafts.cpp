// Saving, drafts and leaving of the capture screen.
//
// Every write runs through the database retry wrapper, which repeats the
// whole unit after a locked database. The units therefore keep their
// progress in the shared work state: the id of an entry they added is
// remembered the moment the store returns it (a rerun or a later save then
// updates that entry instead of adding a second one), and each pending file
// leaves the list as soon as it is imported (a rerun never imports it twice).

// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "capture_screen.h"

#include "capture_leave_dialog.h"
#include "core/database/database_retry.h"
#include "core/debug/secret_redaction.h"
#include "core/debug/velkaris_log.h"
#include "core/entry/entries_repository.h"
#include "core/router/app_router.h"
#include "core/tags/tag_utils.h"
#include "core/attachments/attachment_service.h"
#include "shared/private_entry/private_pin_dialog.h"
#include "features/email/data/email_import_service.h"
#include "features/proof/data/proof_service.h"
#include "features/todo/domain/todo_parser.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/entry_content_editor_controller.h"
#include "shared/widgets/entry_markdown_editor_controller.h"

#include <QApplication>
#include <QCoroTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>

#include <algorithm>

namespace velkaris {

namespace capture_screen_drafts_detail {

// What one write stores.
struct CaptureWriteValues {
    QString body;
    std::optional<QString> title;
    QString metadata;
    QString source;
    QStringList tags;
};

// Imports the pending files into the entry in order; each leaves the list
// once it is stored. A failure stops at that file. Returns the number imported.
QCoro::Task<int> importPendingCaptureFiles(std::shared_ptr<CaptureWorkState> work,
                                           std::shared_ptr<AttachmentService> attachments,
                                           std::int64_t entryId) {
    int imported = 0;
    while (!work->pendingFiles.empty()) {
        const SharedAttachment file = work->pendingFiles.front();
        auto importing = attachments->importAndAttach(entryId, file.displayName, file.path);
        co_await std::move(importing);
        auto it = std::find(work->pendingFiles.begin(), work->pendingFiles.end(), file);
        if (it != work->pendingFiles.end())
            work->pendingFiles.erase(it);
        ++imported;
    }
    co_return imported;
}

// Adds the entry when none is stored yet, else updates it; then the files.
// Returns the entry's id and how many files were imported.
QCoro::Task<std::pair<std::int64_t, int>> writeCaptureEntry(std::shared_ptr<CaptureWorkState> work,
                                                            std::shared_ptr<EntriesRepository> store,
                                                            std::shared_ptr<AttachmentService> attachments,
                                                            CaptureWriteValues values) {
    std::optional<std::int64_t> id = work->workingEntryId();
    if (!id) {
        AddEntryOptions options;
        options.metadata = values.metadata;
        options.source = values.source;
        auto adding = store->addEntry(values.body, values.tags, values.title, options);
        const std::int64_t added = co_await std::move(adding);
        work->draftEntryId = added;
        id = added;
    } else {
        auto updating =
            store->updateEntry(*id, values.body, values.title, values.metadata, values.tags, values.source);
        co_await std::move(updating);
    }
    const std::int64_t entryId = *id;
    auto importing = importPendingCaptureFiles(work, attachments, entryId);
    const int imported = co_await std::move(importing);
    co_return std::pair<std::int64_t, int>{entryId, imported};
}

// The save: the entry and its files, then the queued e-mail it took over
// (only once both are written).
QCoro::Task<std::int64_t>
saveCaptureEntry(std::shared_ptr<CaptureWorkState> work, std::shared_ptr<EntriesRepository> store,
                 std::shared_ptr<AttachmentService> attachments, std::shared_ptr<EmailImportService> email,
                 CaptureWriteValues values, std::optional<QString> emailMessageId, bool openedNew) {
    const bool adds = !work->workingEntryId().has_value();
    auto writing = writeCaptureEntry(work, store, attachments, values);
    const std::pair<std::int64_t, int> written = co_await std::move(writing);
    if (emailMessageId && (adds || openedNew)) {
        auto dismissing = email->dismissPending(*emailMessageId);
        co_await std::move(dismissing);
    }
    co_return written.first;
}

QCoro::Task<> deleteCaptureDraft(std::shared_ptr<EntriesRepository> store,
                                 std::shared_ptr<AttachmentService> attachments, std::int64_t id) {
    auto deletingFiles = attachments->deleteAllForEntry(id);
    co_await std::move(deletingFiles);
    auto deleting = store->deleteEntry(id);
    co_await std::move(deleting);
}

std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace capture_screen_drafts_detail

namespace csdd = capture_screen_drafts_detail;

QString CaptureScreen::bodyText() const {
    return m_contentEditor->text();
}

QTextDocument* CaptureScreen::bodyDocument() const {
    if (m_contentEditor->isRich())
        return m_contentEditor->markdownController()->document();
    return m_contentEditor->plainDocument();
}

// ---- When draft mode starts and what counts as a change.

void CaptureScreen::attachDraftAutosaveListeners() {
    if (m_draftListenersAttached)
        return;
    m_draftListenersAttached = true;
    m_bodyRevision = bodyDocument()->revision();
    m_contentEditor->addListener([this] { bodyChanged(); });
}

void CaptureScreen::bodyChanged() {
    const int revision = bodyDocument()->revision();
    if (revision == m_bodyRevision)
        return;
    m_bodyRevision = revision;
    scheduleDraftAutosave();
}

void CaptureScreen::scheduleDraftAutosave() {
    if (m_saving)
        return;
    if (!m_draftMode) {
        if (!m_editingSavedEntry || !hasUnsavedEditChanges())
            return;
        enterDraftModeFromFinishedEdit();
        if (!m_draftMode)
            return;
    }
    // Restarted by every change: one write follows each pause.
    m_draftTimer.start();
}

void CaptureScreen::enterDraftModeFromFinishedEdit() {
    if (m_draftMode)
        return;
    const std::optional<std::int64_t> working = m_work->workingEntryId();
    if (!working)
        return;
    m_draftMode = true;
    m_work->draftEntryId = working;
    if (!DraftTag::isDraft(m_tagSet.tags())) {
        m_tagSet.setTags(DraftTag::withDraft(m_tagSet.tags()));
        rebuildChips();
    }
    refreshUi();
}

bool CaptureScreen::hasUnsavedEditChanges() const {
    if (!m_baseline)
        return false;
    if (bodyText().trimmed() != m_baselineEditorBody.trimmed())
        return true;
    if (m_metadata->toPlainText().trimmed() != m_baseline->metadata.trimmed())
        return true;
    if (m_title->text().trimmed() != m_baseline->title.trimmed())
        return true;
    if (m_source->text().trimmed() != m_baseline->source.trimmed())
        return true;
    if (!m_tagInput->text().trimmed().isEmpty())
        return true;
    if (!CaptureTagSet::tagsEqual(DraftTag::withoutDraft(m_tagSet.tags()),
                                  DraftTag::withoutDraft(m_baseline->tags)))
        return true;
    return !m_work->pendingFiles.empty();
}

bool CaptureScreen::worthPersistingDraft() const {
    if (!m_title->text().trimmed().isEmpty() || !bodyText().trimmed().isEmpty() ||
        !m_source->text().trimmed().isEmpty() || !m_metadata->toPlainText().trimmed().isEmpty())
        return true;
    if (!m_work->pendingFiles.empty() || !m_existingAttachments.empty())
        return true;
    return !DraftTag::withoutDraft(m_tagSet.tags()).isEmpty();
}

bool CaptureScreen::hasUnsavedNewEntry() const {
    return m_draftMode && (worthPersistingDraft() || !m_tagInput->text().trimmed().isEmpty() ||
                           m_work->workingEntryId().has_value());
}

bool CaptureScreen::shouldConfirmBeforeLeave() const {
    if (isEditMode() && m_loading)
        return false;
    if (m_draftMode)
        return hasUnsavedNewEntry() || hasUnsavedEditChanges();
    if (!isEditMode())
        return false;
    return hasUnsavedEditChanges();
}

// ---- The draft write.

QCoro::Task<> CaptureScreen::persistDraftNow() {
    if (!m_draftMode || m_saving || m_persistingDraft || !worthPersistingDraft())
        co_return;
    m_draftTimer.stop();
    m_persistingDraft = true;
    QPointer<CaptureScreen> self(this);

    csdd::CaptureWriteValues values;
    values.body = bodyText();
    values.title = csdd::trimmedOrNone(m_title->text());
    values.metadata = m_metadata->toPlainText().trimmed();
    values.source = m_source->text().trimmed();
    values.tags = DraftTag::withDraft(m_tagSet.tags());
    // An entry in the trash keeps its trash time while it is a draft.
    if (isTrashed())
        values.metadata = TrashTag::stampTrashedAt(values.metadata, m_trashedAt.value_or(now()));
    if (!CaptureTagSet::tagsEqual(m_tagSet.tags(), values.tags)) {
        m_tagSet.setTags(values.tags);
        rebuildChips();
    }

    auto work = m_work;
    auto store = m_container.read(entriesRepositoryProvider);
    auto attachments = m_container.read(attachmentServiceProvider);
    int imported = 0;
    bool failed = false;
    try {
        auto unit = [work, store, attachments, values] {
            return csdd::writeCaptureEntry(work, store, attachments, values);
        };
        auto writing = runDatabaseWithRetry(unit);
        imported = (co_await std::move(writing)).second;
    } catch (...) {
        // Not shown: the next change schedules a new write.
        failed = true;
        VelkarisLog::w(QStringLiteral("Capture"), QStringLiteral("draft autosave failed"),
                       std::current_exception());
    }
    if (!self)
        co_return;
    m_persistingDraft = false;
    m_draftWriteFailed = failed;
    if (imported > 0) {
        co_await loadAttachments();
        if (!self)
            co_return;
    }
    refreshUi();
}

QCoro::Task<bool> CaptureScreen::waitForRunningDraftWrite() {
    QPointer<CaptureScreen> self(this);
    while (self && m_persistingDraft)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    co_return !self.isNull();
}

QCoro::Task<> CaptureScreen::persistDraftAndWait() {
    // A write under way may hold older text; wait for it, then write again.
    auto waiting = waitForRunningDraftWrite();
    if (!co_await std::move(waiting))
        co_return;
    co_await persistDraftNow();
}

QCoro::Task<> CaptureScreen::flushFor(QPointer<CaptureScreen> screen) {
    if (screen)
        co_await screen->persistDraftAndWait();
}

void CaptureScreen::applicationStateChanged(Qt::ApplicationState state) {
    // Another application's window became active (or ours were hidden):
    // store the draft now, without waiting for the pause to end.
    if (state != Qt::ApplicationActive)
        persistDraftNow();
}

// ---- Saving.

QCoro::Task<> CaptureScreen::save() {
    if (m_saving || (isEditMode() && m_loading) || m_loadError)
        co_return;
    QPointer<CaptureScreen> self(this);
    addTagsFromInput();
    QString body = bodyText();
    if (body.trimmed().isEmpty()) {
        AppSnackBar::show(this, tr("Please enter content."));
        co_return;
    }
    m_draftTimer.stop();
    const QStringList tags = DraftTag::withoutDraft(m_tagSet.tags());
    if (tags.contains(QStringLiteral("TODO"))) {
        body = ensureTodoMarkdown(body);
        m_contentEditor->setText(body);
    }
    csdd::CaptureWriteValues values;
    values.body = body;
    values.title = csdd::trimmedOrNone(m_title->text());
    values.metadata = m_metadata->toPlainText().trimmed();
    // An entry that stays in the trash keeps its trash time: the line the
    // user never saw comes back first.
    if (TrashTag::isTrashed(tags))
        values.metadata = TrashTag::stampTrashedAt(values.metadata, m_trashedAt.value_or(now()));
    if (PrivateTag::isPrivate(tags)) {
        const bool allowed = co_await ensurePrivatePinForSave(this, m_container);
        if (!self || !allowed)
            co_return;
    }
    values.source = m_source->text().trimmed();
    values.tags = tags;

    m_saving = true;
    const bool wasDraftMode = m_draftMode;
    m_draftMode = false;
    m_tagSet.setTags(tags);
    rebuildChips();
    // A draft write under way may be adding the entry or importing the
    // files: the save finishes that entry once it is written, instead of
    // adding a second one beside it.
    auto waiting = waitForRunningDraftWrite();
    if (!co_await std::move(waiting))
        co_return;

    auto work = m_work;
    auto store = m_container.read(entriesRepositoryProvider);
    auto attachments = m_container.read(attachmentServiceProvider);
    auto email = m_container.read(emailImportServiceProvider);
    const std::optional<QString> emailMessageId = m_args.emailMessageId;
    const bool openedNew = !isEditMode();
    std::optional<std::int64_t> savedId;
    std::exception_ptr failure;
    try {
        auto unit = [work, store, attachments, email, values, emailMessageId, openedNew] {
            return csdd::saveCaptureEntry(work, store, attachments, email, values, emailMessageId, openedNew);
        };
        auto saving = runDatabaseWithRetry(unit);
        savedId = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        AppSnackBar::show(this, tr("Error: ") + errorText(failure));
        // Back to where it was, so leaving still asks and the next change
        // writes the draft (of the added entry, when the save got that far).
        m_draftMode = wasDraftMode;
        m_saving = false;
        refreshUi();
        // Files imported before the failure are stored ones now.
        co_await loadAttachments();
        co_return;
    }

    // Proving is its own step after the save: a failure there never makes
    // the save run again.
    QString message = tr("Saved.");
    if (m_autoProve && openedNew) {
        const std::optional<QString> proofMessage = co_await tryAutoProveAfterSave(*savedId);
        if (!self)
            co_return;
        if (proofMessage)
            message = *proofMessage;
    }
    m_saving = false;
    finishOnHome(message);
}

QCoro::Task<std::optional<QString>> CaptureScreen::tryAutoProveAfterSave(std::int64_t entryId) {
    // Every step of proving may fail, reading the saved entry back included:
    // the entry is saved either way, so each failure becomes the notice and
    // never leaves the screen busy.
    std::exception_ptr failure;
    try {
        std::shared_ptr<ProofService> service = m_container.read(proofServiceProvider);
        if (!service->isConfigured())
            co_return std::nullopt;
        std::shared_ptr<EntriesRepository> store = m_container.read(entriesRepositoryProvider);
        auto reading = store->getEntryWithTags(entryId);
        const std::optional<EntryWithTags> entry = co_await std::move(reading);
        if (!entry)
            co_return std::nullopt;
        auto proving = service->proveEntry(*entry);
        const std::optional<ProofRecord> record = co_await std::move(proving);
        if (record && record->status == ProofStatus::pending)
            co_return tr("Saved. Proof submitted — confirmation in progress.");
        if (record && record->status == ProofStatus::confirmed)
            co_return tr("Saved and proof created.");
        co_return tr("Saved.");
    } catch (...) {
        failure = std::current_exception();
    }
    co_return tr("Saved, but proof could not be created: ") + errorText(failure);
}

// ---- Leaving.

QCoro::Task<> CaptureScreen::deletePersistedDraft() {
    const std::optional<std::int64_t> id = m_work->workingEntryId();
    if (!id)
        co_return;
    QPointer<CaptureScreen> self(this);
    auto store = m_container.read(entriesRepositoryProvider);
    auto attachments = m_container.read(attachmentServiceProvider);
    const std::int64_t entryId = *id;
    try {
        if (m_editingSavedEntry && m_baseline) {
            // Writes the last saved version back; files imported or removed
            // meanwhile stay as they are.
            const CaptureEditBaseline base = *m_baseline;
            QString metadata = base.metadata;
            if (TrashTag::isTrashed(base.tags))
                metadata = TrashTag::stampTrashedAt(metadata, m_trashedAt.value_or(now()));
            const std::optional<QString> title = csdd::trimmedOrNone(base.title);
            const QStringList tags = DraftTag::withoutDraft(base.tags);
            auto unit = [store, entryId, base, metadata, title, tags] {
                return store->updateEntry(entryId, base.content, title, metadata, tags, base.source);
            };
            auto reverting = runDatabaseWithRetry(unit);
            co_await std::move(reverting);
        } else {
            auto unit = [store, attachments, entryId] {
                return csdd::deleteCaptureDraft(store, attachments, entryId);
            };
            auto deleting = runDatabaseWithRetry(unit);
            co_await std::move(deleting);
        }
    } catch (...) {
        VelkarisLog::w(QStringLiteral("Capture"), QStringLiteral("delete draft failed"),
                       std::current_exception());
    }
    if (!self)
        co_return;
    m_work->draftEntryId.reset();
    m_draftMode = false;
    refreshUi();
}

void CaptureScreen::leaveCapture() {
    std::shared_ptr<AppRouter> router = m_container.read(appRouterProvider);
    if (router->canPop()) {
        router->pop();
    } else {
        router->go(QStringLiteral("/"));
    }
}

QCoro::Task<> CaptureScreen::requestLeave() {
    if (m_leaving || m_saving)
        co_return;
    QPointer<CaptureScreen> self(this);
    m_leaving = true;
    if (!shouldConfirmBeforeLeave()) {
        if (m_draftMode) {
            co_await persistDraftAndWait();
            if (!self)
                co_return;
        }
        leaveCapture();
        co_return;
    }
    if (!m_draftMode && m_editingSavedEntry && hasUnsavedEditChanges())
        enterDraftModeFromFinishedEdit();
    if (m_draftMode) {
        // Tags still in the input belong to what is kept.
        addTagsFromInput();
        co_await persistDraftAndWait();
        if (!self)
            co_return;
        CaptureLeaveDialog* dialog = CaptureLeaveDialog::draftQuestion(m_editingSavedEntry, this);
        dialog->open();
        const int answer = co_await awaitDialogResult(dialog);
        if (!self)
            co_return;
        dialog->deleteLater();
        if (answer == CaptureLeaveDialog::keep) {
            // Only a draft that is stored is kept: after a failed write the
            // screen stays, so the text is not lost with it.
            if (m_draftWriteFailed) {
                AppSnackBar::show(this, tr("The draft could not be kept."));
                m_leaving = false;
                co_return;
            }
            AppSnackBar::show(this, tr("Kept as draft."));
            leaveCapture();
            co_return;
        }
        if (answer == CaptureLeaveDialog::destroy) {
            co_await deletePersistedDraft();
            if (!self)
                co_return;
            leaveCapture();
            co_return;
        }
        m_leaving = false;
        co_return;
    }
    CaptureLeaveDialog* dialog = CaptureLeaveDialog::discardQuestion(this);
    dialog->open();
    const int answer = co_await awaitDialogResult(dialog);
    if (!self)
        co_return;
    dialog->deleteLater();
    if (answer == CaptureLeaveDialog::destroy) {
        leaveCapture();
        co_return;
    }
    m_leaving = false;
}

} // namespace velkaris
