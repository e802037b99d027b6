#pragma once

// The one editor of entries, on the route "/capture": a new entry (typed,
// shared in, taken over from a queued e-mail or started from the to-do list)
// or an existing one ("?id="). It holds the title, the markdown body, the
// source, the tags and the metadata of one entry, keeps them as a draft
// while the user types (a "DRAFT"-tagged entry written 800 ms after the last
// change), and saves them. It leaves only through its own leave handling,
// which asks before unsaved work is dropped.

#include "core/database/tables.h"
#include "core/di/provider_container.h"
#include "core/entry/entry_with_tags.h"
#include "features/capture/domain/capture_edit_baseline.h"
#include "features/capture/domain/capture_tag_set.h"
#include "features/capture/domain/capture_work_state.h"
#include "shared/domain/capture_args.h"
#include "shared/utils/instant.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTextDocument;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class EntriesRepository;

class AppBarTitle;
class AttachmentBox;
class CaptureTagChip;
class EntryContentEditor;
class EntryContentEditorController;
class EntryProofPanel;
class FlowLayout;
class ProgressRing;

class CaptureScreen : public QWidget {
    Q_OBJECT
public:
    // The pause after the last change before the draft is written.
    static constexpr std::chrono::milliseconds kDraftDelay{800};

    CaptureScreen(ProviderContainer& container, std::optional<std::int64_t> entryId, CaptureArgs args,
                  QWidget* parent = nullptr);
    ~CaptureScreen() override;

    // ---- Actions (the controls call these).
    // Finishes the entry: writes it without "DRAFT", imports the pending
    // files and goes to the home route with "Saved.".
    QCoro::Task<> save();
    // Writes the draft now when the screen is in draft mode, nothing else
    // writes and the content is worth keeping; otherwise does nothing.
    QCoro::Task<> persistDraftNow();
    // Every attempt to leave: the back arrow calls it.
    QCoro::Task<> requestLeave();
    void addTagsFromInput();
    void removeTag(const QString& tag);
    QCoro::Task<> extractTags();
    // The attachments section's "Add": the open dialog, then the picked files
    // wait as pending files for the next draft write or the save.
    QCoro::Task<> pickFiles();
    // Deletes a stored attachment at once (not part of the draft).
    QCoro::Task<> removeExisting(Attachment attachment);
    void removePending(const SharedAttachment& file);
    // The title bar's Share: the current fields as text, with the stored
    // attachments, through the share sheet (the draft is written first).
    QCoro::Task<> shareEntry();
    bool isSharing() const { return m_sharing; }
    // Link and PDF enrichment of a new capture (and of picked PDFs).
    QCoro::Task<> enrichFromUrlIfNeeded();
    QCoro::Task<> enrichFromPendingPdfs(std::optional<std::vector<SharedAttachment>> only = std::nullopt);
    // The trash actions of an existing entry.
    QCoro::Task<> moveToTrash();
    QCoro::Task<> restoreFromTrash();
    QCoro::Task<> deletePermanently();

    // ---- State, for the other capture parts and for tests.
    bool isEditMode() const { return m_work->entryId.has_value(); }
    bool isLoading() const { return m_loading; }
    // The text of a load that failed; the screen then shows only that.
    const std::optional<QString>& loadError() const { return m_loadError; }
    bool isSaving() const { return m_saving; }
    bool isDraftMode() const { return m_draftMode; }
    bool isEditingSavedEntry() const { return m_editingSavedEntry; }
    bool tagsEditedByUser() const { return m_tagsEditedByUser; }
    bool isTrashed() const;
    std::optional<std::int64_t> workingEntryId() const { return m_work->workingEntryId(); }
    std::optional<std::int64_t> draftEntryId() const { return m_work->draftEntryId; }
    std::optional<std::int64_t> resolvedEntryId() const { return m_work->resolvedEntryId; }
    const QStringList& tags() const { return m_tagSet.tags(); }
    const QStringList& suggestedTags() const { return m_tagSet.suggested(); }
    const QStringList& establishedTags() const { return m_tagSet.established(); }
    const std::optional<CaptureEditBaseline>& baseline() const { return m_baseline; }
    bool hasUnsavedEditChanges() const;
    bool worthPersistingDraft() const;
    bool shouldConfirmBeforeLeave() const;
    bool isAutoProve() const { return m_autoProve; }
    const std::vector<Attachment>& existingAttachments() const { return m_existingAttachments; }
    const std::vector<SharedAttachment>& pendingFiles() const { return m_work->pendingFiles; }

    // ---- Widgets, for tests.
    QString titleBarText() const;
    QToolButton* backButton() const { return m_back; }
    QToolButton* saveAction() const { return m_saveAction; }
    QToolButton* shareAction() const { return m_shareAction; }
    QPushButton* saveButton() const { return m_saveButton; }
    QLineEdit* titleField() const { return m_title; }
    QLineEdit* sourceField() const { return m_source; }
    QLineEdit* tagInput() const { return m_tagInput; }
    QPlainTextEdit* metadataField() const { return m_metadata; }
    EntryContentEditorController* contentController() const { return m_contentEditor; }
    EntryContentEditor* contentEditor() const { return m_editorView; }
    QPushButton* openLinkButton() const { return m_openLink; }
    QPushButton* extractButton() const { return m_extract; }
    QWidget* draftLine() const { return m_draftLine; }
    QWidget* progressLine() const { return m_progressLine; }
    QLabel* progressText() const { return m_progressText; }
    QLabel* legend() const { return m_legend; }
    QWidget* trashBanner() const { return m_trashBanner; }
    QLabel* trashBannerText() const { return m_trashText; }
    EntryProofPanel* proofPanel() const { return m_proofPanel; }
    QCheckBox* autoProveBox() const { return m_autoProveBox; }
    std::vector<CaptureTagChip*> chips() const;
    QPushButton* addFilesButton() const { return m_addFiles; }
    QLabel* noFilesLine() const { return m_noFiles; }
    // The attachment tiles shown: stored ones first, then pending ones.
    std::vector<AttachmentBox*> attachmentTiles() const;
    QPushButton* moveToTrashButton() const { return m_moveToTrash; }
    QPushButton* restoreButton() const { return m_restore; }
    QPushButton* deletePermanentlyButton() const { return m_deleteForever; }
    // The page shown: the loading indicator or the form.
    bool showsLoadingPage() const;

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- Building and texts (capture_screen.cpp).
    void buildUi();
    void retranslate();
    void refreshUi();
    void rebuildChips();
    void updateOpenLink();
    void fitMetadataHeight();
    QCoro::Task<> loadEntry();
    QCoro::Task<> loadAttachments();
    QCoro::Task<> ensureExistingTagCatalog();
    void mergeEstablishedTags(const QStringList& tags);
    void mergeSuggestedTags(const QStringList& tags);
    void applySuggestedTags(const QStringList& tags);
    void showProofPanel();
    Instant now() const;

    // ---- Saving, drafts and leaving (capture_screen_drafts.cpp).
    void attachDraftAutosaveListeners();
    void bodyChanged();
    void scheduleDraftAutosave();
    void enterDraftModeFromFinishedEdit();
    bool hasUnsavedNewEntry() const;
    // Resolves once no draft write runs; false when the screen went meanwhile.
    QCoro::Task<bool> waitForRunningDraftWrite();
    QCoro::Task<> persistDraftAndWait();
    QCoro::Task<> deletePersistedDraft();
    void leaveCapture();
    QCoro::Task<std::optional<QString>> tryAutoProveAfterSave(std::int64_t entryId);
    void applicationStateChanged(Qt::ApplicationState state);
    static QCoro::Task<> flushFor(QPointer<CaptureScreen> screen);
    QString bodyText() const;
    QTextDocument* bodyDocument() const;

    // ---- Attachments and trash (capture_screen_actions.cpp).
    void rebuildAttachments();
    void refreshAttachmentControls();
    std::optional<std::int64_t> trashTarget() const;
    QCoro::Task<bool> runTrashStoreCall(std::function<QCoro::Task<>(EntriesRepository&)> call);
    QCoro::Task<bool> confirm(const QString& title, const QString& message, const QString& yesLabel);
    void finishOnHome(const QString& message);

    // ---- Enrichment (capture_screen_enrichment.cpp).
    std::optional<QString> findShareUrl() const;
    bool bodyHasPdfSummary(const QString& markdown) const;

    ProviderContainer& m_container;
    CaptureArgs m_args;
    std::shared_ptr<CaptureWorkState> m_work;

    bool m_saving = false;
    bool m_sharing = false;
    bool m_loading;
    std::optional<QString> m_loadError;
    bool m_extractingTags = false;
    bool m_analyzingLink = false;
    bool m_draftMode = false;
    bool m_persistingDraft = false;
    // The last draft write failed; no later one has succeeded yet.
    bool m_draftWriteFailed = false;
    bool m_draftListenersAttached = false;
    bool m_editingSavedEntry = false;
    bool m_tagsEditedByUser = false;
    bool m_autoProve = false;
    bool m_leaving = false;
    // The body document's revision when the editor last told its listeners:
    // cursor moves notify them too and are no change.
    int m_bodyRevision = -1;

    CaptureTagSet m_tagSet;
    std::vector<Attachment> m_existingAttachments;
    std::optional<EntryWithTags> m_rootEntry;
    std::optional<CaptureEditBaseline> m_baseline;
    // The editor's own reading of the loaded body: what "no change" means
    // for the body (the editor writes escapes and placeholders its own way).
    QString m_baselineEditorBody;
    std::optional<Instant> m_trashedAt;
    QStringList m_tagCatalog;
    QTimer m_draftTimer;
    // The window whose closing writes the draft at once.
    QPointer<QWidget> m_watchedWindow;

    EntryContentEditorController* m_contentEditor;
    QToolButton* m_back = nullptr;
    AppBarTitle* m_barTitle = nullptr;
    QToolButton* m_saveAction = nullptr;
    QToolButton* m_shareAction = nullptr;
    ProgressRing* m_saveActionRing = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_loadErrorText = nullptr;
    QVBoxLayout* m_form = nullptr;
    QWidget* m_draftLine = nullptr;
    QLabel* m_draftIcon = nullptr;
    QLabel* m_draftText = nullptr;
    QWidget* m_progressLine = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_contentTitle = nullptr;
    QLabel* m_titleCaption = nullptr;
    QLineEdit* m_title = nullptr;
    EntryContentEditor* m_editorView = nullptr;
    QLabel* m_classificationTitle = nullptr;
    QLabel* m_sourceCaption = nullptr;
    QLineEdit* m_source = nullptr;
    QPushButton* m_openLink = nullptr;
    QLabel* m_tagsCaption = nullptr;
    QLineEdit* m_tagInput = nullptr;
    QLabel* m_tagsHelper = nullptr;
    QPushButton* m_extract = nullptr;
    ProgressRing* m_extractRing = nullptr;
    QWidget* m_chipBox = nullptr;
    FlowLayout* m_chipFlow = nullptr;
    QLabel* m_legend = nullptr;
    QLabel* m_metadataTitle = nullptr;
    QLabel* m_metadataCaption = nullptr;
    QPlainTextEdit* m_metadata = nullptr;
    QLabel* m_attachmentsTitle = nullptr;
    QPushButton* m_addFiles = nullptr;
    QWidget* m_tileBox = nullptr;
    FlowLayout* m_tileFlow = nullptr;
    QLabel* m_noFiles = nullptr;
    QWidget* m_trashRow = nullptr;
    QPushButton* m_moveToTrash = nullptr;
    QPushButton* m_restore = nullptr;
    QPushButton* m_deleteForever = nullptr;
    QVBoxLayout* m_proofSlot = nullptr;
    EntryProofPanel* m_proofPanel = nullptr;
    QWidget* m_autoProveBoxHost = nullptr;
    QCheckBox* m_autoProveBox = nullptr;
    QLabel* m_autoProveText = nullptr;
    QWidget* m_trashBanner = nullptr;
    QLabel* m_trashText = nullptr;
    QPushButton* m_saveButton = nullptr;
    ProgressRing* m_saveButtonRing = nullptr;
};

} // namespace velkaris
