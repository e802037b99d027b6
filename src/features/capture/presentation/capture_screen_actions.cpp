// The attachments section and the trash actions of the capture screen.

// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "capture_screen.h"

#include "capture_leave_dialog.h"
#include "core/database/database_provider.h"
#include "core/debug/secret_redaction.h"
#include "core/entry/entries_repository.h"
#include "core/router/app_router.h"
#include "core/attachments/attachment_storage.h"
#include "features/capture/data/entry_share_service.h"
#include "features/capture/presentation/attachment_box.h"
#include "shared/attachments/attachment_image_viewer_screen.h"
#include "core/attachments/attachment_service.h"
#include "platform/file_dialogs.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/dialog_result.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace velkaris {

namespace capture_screen_actions_detail {

// A pending file's kind follows from its name alone.
bool isImageName(const QString& name) {
    // The extension gives the MIME type and that gives the kind; the file itself is not opened, so
    // its content plays no part.
    return AttachmentStorage::kindForMime(AttachmentStorage::mimeForExtension(
               AttachmentStorage::extensionOf(name))) == QStringLiteral("image");
}

// The values are passed by position, so their order here must follow AttachmentFileInfo.
AttachmentFileInfo fileInfoOf(const Attachment& row) {
    return AttachmentFileInfo{row.fileName, row.relativePath, row.mimeType, row.kind, row.sizeBytes};
}

} // namespace capture_screen_actions_detail

namespace csad = capture_screen_actions_detail;

// Reads the tiles back from the layout, since no separate list of them is kept. The pointers are
// good only until the next rebuildAttachments(), which discards every tile.
std::vector<AttachmentBox*> CaptureScreen::attachmentTiles() const {
    std::vector<AttachmentBox*> out;
    for (int i = 0; i < m_tileFlow->count(); ++i) {
        // The cast gives null for a layout item without a widget as well as for a widget of
        // another class, so both are skipped.
        if (auto* tile = qobject_cast<AttachmentBox*>(m_tileFlow->itemAt(i)->widget()))
            out.push_back(tile);
    }
    return out;
}

// Throws all tiles away and builds them anew from m_existingAttachments and the pending files.
// Callers therefore change those lists first and call this afterwards.
void CaptureScreen::rebuildAttachments() {
    // Taking from the front until the layout returns null empties it without any index shifting
    // under the loop.
    while (QLayoutItem* item = m_tileFlow->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion is deferred, so the old tile has to be hidden now or it would stay visible
            // beside the new ones until the event loop runs.
            w->hide();
            // The rebuild can run inside a tile's own onRemove callback, by way of
            // removePending(). Deleting that tile at once would destroy the callback and the file
            // it passed by reference while both are still in use.
            w->deleteLater();
        }
        // takeAt() hands the layout item over to the caller, and deleting the item does not delete
        // its widget.
        delete item;
    }
    std::shared_ptr<AttachmentStorage> storage = m_container.read(attachmentStorageProvider);
    QPointer<CaptureScreen> self(this);
    for (const Attachment& row : m_existingAttachments) {
        AttachmentBox::Actions actions;
        // The row is captured by value, so the action keeps working on its own copy after
        // m_existingAttachments has changed or been reallocated.
        actions.onOpen = [this, self, row] {
            if (self)
                m_container.read(attachmentServiceProvider)->open(self.data(), row);
        };
        actions.onShare = [this, row] { m_container.read(attachmentServiceProvider)->share(row); };
        // removeExisting() takes its argument by value, so the coroutine owns its copy and does
        // not depend on this tile, which the rebuild at its end replaces.
        actions.onRemove = [this, row] { removeExisting(row); };
        m_tileFlow->addWidget(
            AttachmentBox::forAttachment(csad::fileInfoOf(row), *storage, actions, m_tileBox));
    }
    for (const SharedAttachment& file : m_work->pendingFiles) {
        const bool image = csad::isImageName(file.displayName);
        AttachmentBox::Actions actions;
        // For other kinds of pending file onOpen stays unset, because the viewer used here shows
        // images only.
        if (image) {
            actions.onOpen = [this, file] { showAttachmentImageViewer(this, file.path, file.displayName); };
        }
        actions.onRemove = [this, file] { removePending(file); };
        m_tileFlow->addWidget(
            new AttachmentBox(image, file.displayName, image ? file.path : QString(), actions, m_tileBox));
    }
    // The tile box and the "no files" line exclude each other: with no stored and no pending file
    // the count is 0 and only the line shows.
    const bool any = m_tileFlow->count() > 0;
    m_tileBox->setVisible(any);
    m_noFiles->setVisible(!any);
    m_tileBox->updateGeometry();
    // New tiles know nothing of a running save; this call hides their remove buttons if one is
    // under way.
    refreshAttachmentControls();
}

// Derives the whole look of the section from the current state and changes no state itself, so it
// can be called as often as needed.
void CaptureScreen::refreshAttachmentControls() {
    // A null m_addFiles stands for a section that is not built yet. The other widgets are used
    // below without a check, so they must exist whenever this one does.
    if (!m_addFiles)
        return;
    const KitColorScheme& s = KitColorScheme::of(this);
    m_addFiles->setEnabled(!m_saving);
    m_addFiles->setIcon(FontIcon::icon(QStringLiteral("attach_file"), s.primary));
    for (AttachmentBox* tile : attachmentTiles()) {
        if (tile->removeButton())
            tile->removeButton()->setVisible(!m_saving);
    }
    QPalette muted = m_noFiles->palette();
    muted.setColor(QPalette::WindowText, s.onSurfaceVariant());
    m_noFiles->setPalette(muted);

    // A new entry, or one still loading, shows no trash row at all. Once loaded, an untrashed
    // entry offers only the move to the trash, a trashed one only restoring and permanent
    // deletion.
    const bool edit = isEditMode() && !m_loading;
    const bool trashed = isTrashed();
    m_trashRow->setVisible(edit);
    m_moveToTrash->setVisible(edit && !trashed);
    m_restore->setVisible(edit && trashed);
    m_deleteForever->setVisible(edit && trashed);
    for (QPushButton* b : {m_moveToTrash, m_restore, m_deleteForever})
        b->setEnabled(!m_saving);
    // The destructive ones in the error colour.
    const QString danger =
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1; }"
                       "QPushButton:disabled { color: %2; border-color: %2; }")
            .arg(s.error.name(), s.outline.name());
    m_moveToTrash->setStyleSheet(danger);
    m_deleteForever->setStyleSheet(danger);
    m_restore->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %1; }")
            .arg(s.primary.name()));
}

QCoro::Task<> CaptureScreen::pickFiles() {
    if (m_saving)
        co_return;
    // The screen can be destroyed while the coroutine waits. The QPointer then turns null, so it
    // is tested after the wait and before any member is touched.
    QPointer<CaptureScreen> self(this);
    std::shared_ptr<FileDialogs> dialogs = m_container.read(fileDialogsProvider);
    auto picking = dialogs->openFiles(this, tr("Add"));
    const std::vector<PickedFile> picked = co_await std::move(picking);
    if (!self)
        co_return;
    std::vector<SharedAttachment> added;
    for (const PickedFile& file : picked) {
        // Files the platform hands over without a path are skipped.
        if (!file.path || file.path->isEmpty())
            continue;
        // Without a name from the dialog the last part of the path serves: "/docs/report.pdf"
        // becomes "report.pdf".
        added.push_back(
            SharedAttachment{*file.path, file.name.isEmpty() ? QFileInfo(*file.path).fileName() : file.name});
    }
    // A cancelled dialog or a pick without usable paths ends here, so no draft write is scheduled
    // for it.
    if (added.empty())
        co_return;
    for (const SharedAttachment& file : added)
        m_work->pendingFiles.push_back(file);
    rebuildAttachments();
    // Not awaited, so the draft timer below is set without waiting for the enrichment to finish.
    // Only the files just picked are passed, not those that were already pending.
    enrichFromPendingPdfs(added);
    scheduleDraftAutosave();
}

void CaptureScreen::removePending(const SharedAttachment& file) {
    if (m_saving)
        return;
    // The file is found by equality, not by position, because the tile holds a copy. If equal
    // files are pending, one call drops just the first of them.
    auto& pending = m_work->pendingFiles;
    auto it = std::find(pending.begin(), pending.end(), file);
    if (it == pending.end())
        return;
    // Nothing is deleted on disk: the file was never copied in.
    pending.erase(it);
    rebuildAttachments();
}

QCoro::Task<> CaptureScreen::removeExisting(Attachment attachment) {
    if (m_saving)
        co_return;
    QPointer<CaptureScreen> self(this);
    std::shared_ptr<AttachmentService> attachments = m_container.read(attachmentServiceProvider);
    auto removing = attachments->remove(attachment);
    co_await std::move(removing);
    if (!self)
        co_return;
    const std::int64_t id = attachment.id;
    // Matched by id after the wait, since positions in the list may have changed meanwhile. The
    // row leaves the list only once remove() has finished.
    std::erase_if(m_existingAttachments, [id](const Attachment& a) { return a.id == id; });
    rebuildAttachments();
}

// ---- Trash.

std::optional<std::int64_t> CaptureScreen::trashTarget() const {
    // After a failed load there is no target, which makes all three trash actions return at once.
    if (m_loadError)
        return std::nullopt;
    // The resolved id goes before the one the screen was opened with: with entryId 12 and
    // resolvedEntryId 15 the target is 15. A new entry with neither has no target.
    return m_work->resolvedEntryId ? m_work->resolvedEntryId : m_work->entryId;
}

QCoro::Task<bool> CaptureScreen::confirm(const QString& title, const QString& message,
                                         const QString& yesLabel) {
    // The texts are references, so they may be used only before the wait below; after it this
    // coroutine no longer reads them.
    QPointer<CaptureScreen> self(this);
    CaptureLeaveDialog* dialog = CaptureLeaveDialog::confirmQuestion(title, message, yesLabel, this);
    dialog->open();
    const int answer = co_await awaitDialogResult(dialog);
    // Tested before the dialog is touched again. A screen that has gone counts as "no", like every
    // answer other than destroy.
    if (!self)
        co_return false;
    dialog->deleteLater();
    co_return answer == CaptureLeaveDialog::destroy;
}

void CaptureScreen::finishOnHome(const QString& message) {
    // The store's lists start reading what was written now, on the database
    // worker, while the home screen is being built here.
    m_container.read(databaseProvider)->announceChanges();
    std::shared_ptr<AppRouter> router = m_container.read(appRouterProvider);
    router->go(QStringLiteral("/"));
    // Runs on the next pass of the event loop, after the navigation call has returned. It is tied
    // to qApp and owns its text, so it needs nothing from this screen, which may be gone by then.
    QTimer::singleShot(0, qApp, [message] { AppSnackBar::showGlobal(message); });
}

// Runs one trash operation of the store with the screen marked busy; a
// failure is shown and the screen is usable again. True when it succeeded
// (the screen is then still busy, for the caller to finish).
QCoro::Task<bool> CaptureScreen::runTrashStoreCall(std::function<QCoro::Task<>(EntriesRepository&)> call) {
    QPointer<CaptureScreen> self(this);
    m_saving = true;
    // A draft write already scheduled must not fire while the store is changing the same entry.
    m_draftTimer.stop();
    refreshUi();
    // The local shared pointer keeps the store alive until the operation ends, even if the screen
    // goes first.
    std::shared_ptr<EntriesRepository> store = m_container.read(entriesRepositoryProvider);
    try {
        auto running = call(*store);
        co_await std::move(running);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (!self)
            co_return false;
        AppSnackBar::show(this, tr("Error: ") + text);
        m_saving = false;
        refreshUi();
        co_return false;
    }
    // Also reached when the screen went during a successful call, so callers test their own
    // pointer as well as this result.
    co_return true;
}

QCoro::Task<> CaptureScreen::moveToTrash() {
    // The target is fixed before the question is asked, so the answer applies to the entry that
    // was current at that moment.
    const std::optional<std::int64_t> target = trashTarget();
    if (!target || m_saving)
        co_return;
    QPointer<CaptureScreen> self(this);
    const bool yes =
        co_await confirm(tr("Move to trash?"),
                         tr("The entry will be kept in the trash for 30 days and can be restored. It "
                            "syncs to your other devices via the TRASH tag."),
                         tr("Move to trash"));
    if (!self || !yes)
        co_return;
    const bool done = co_await runTrashStoreCall(
        [target](EntriesRepository& store) { return store.moveToTrash(*target); });
    if (!self || !done)
        co_return;
    m_saving = false;
    finishOnHome(tr("Entry moved to trash."));
}

QCoro::Task<> CaptureScreen::restoreFromTrash() {
    const std::optional<std::int64_t> target = trashTarget();
    if (!target || m_saving)
        co_return;
    QPointer<CaptureScreen> self(this);
    const bool done = co_await runTrashStoreCall(
        [target](EntriesRepository& store) { return store.restoreFromTrash(*target); });
    if (!self || !done)
        co_return;
    AppSnackBar::show(this, tr("Entry restored."));
    // The screen stays and shows the stored entry again.
    co_await loadEntry();
    if (!self)
        co_return;
    // The busy mark set by runTrashStoreCall() is kept through the reload, so the buttons stay
    // disabled until they can match the restored state.
    m_saving = false;
    refreshUi();
}

QCoro::Task<> CaptureScreen::deletePermanently() {
    const std::optional<std::int64_t> target = trashTarget();
    if (!target || m_saving)
        co_return;
    QPointer<CaptureScreen> self(this);
    const bool yes =
        co_await confirm(tr("Delete permanently?"),
                         tr("This entry and its attachments will be removed forever. This cannot be "
                            "undone."),
                         tr("Delete"));
    if (!self || !yes)
        co_return;
    m_saving = true;
    m_draftTimer.stop();
    refreshUi();
    std::shared_ptr<EntriesRepository> store = m_container.read(entriesRepositoryProvider);
    std::shared_ptr<AttachmentService> attachments = m_container.read(attachmentServiceProvider);
    try {
        // Attachments go first: if this step throws, the entry is not deleted and the action can
        // be tried again.
        auto deletingFiles = attachments->deleteAllForEntry(*target);
        co_await std::move(deletingFiles);
        // The screen is not checked between the two steps, so a confirmed deletion carries on to
        // the entry even if the screen has gone.
        auto deleting = store->deleteEntry(*target);
        co_await std::move(deleting);
    } catch (...) {
        const QString text = errorText(std::current_exception());
        if (!self)
            co_return;
        AppSnackBar::show(this, tr("Error: ") + text);
        m_saving = false;
        refreshUi();
        co_return;
    }
    if (!self)
        co_return;
    m_saving = false;
    finishOnHome(tr("Entry deleted."));
}

// ---- Share.

QCoro::Task<> CaptureScreen::shareEntry() {
    if (m_loadError)
        co_return;
    // Where a share popover would point: the action itself, or the middle of
    // the window when the action has no size.
    QRect anchor(m_shareAction->mapToGlobal(QPoint(0, 0)), m_shareAction->size());
    // Both cases use global coordinates. For a window at (100, 100) sized 800 by 600 the anchor is
    // a single pixel at (499, 399).
    if (anchor.isEmpty()) {
        const QRect frame = window()->geometry();
        anchor = QRect(frame.center(), QSize(1, 1));
    }
    QPointer<CaptureScreen> self(this);
    // The shared attachments and the logged share belong to a stored entry.
    if (m_draftMode) {
        co_await persistDraftAndWait();
        if (!self)
            co_return;
    }
    // Read only now, because the draft write above may be what gives a new entry its id. Testing
    // m_sharing after that wait also lets just one of two quick calls through, as nothing suspends
    // between the test and setting the flag.
    const std::optional<std::int64_t> working = m_work->workingEntryId();
    if (!working || m_sharing)
        co_return;
    m_sharing = true;
    refreshUi();
    std::shared_ptr<EntryShareService> service = m_container.read(entryShareServiceProvider);
    try {
        auto sharing = service->shareDraft(bodyText(), *working, anchor, m_source->text(), tr("Source"),
                                           m_tagSet.tags(), m_title->text());
        const EntryShareOutcome outcome = co_await std::move(sharing);
        if (self && outcome.text) {
            // Some targets ignore the file: the text is on the clipboard too.
            QGuiApplication::clipboard()->setText(*outcome.text);
            AppSnackBar::show(
                this, tr("Text copied — paste in Slack or Mail with ⌘V if the share target stays empty."));
        }
    } catch (...) {
        if (self)
            AppSnackBar::show(this, tr("Could not open the share sheet."));
    }
    if (!self)
        co_return;
    // Success and failure both arrive here, so a failed share does not leave the action blocked.
    m_sharing = false;
    refreshUi();
}

} // namespace velkaris
