#pragma once

// The read view of one entry, on the route "/entry?id=": the entry as its
// revision bundle (the root and its newest editable copy), shown in its
// current form or, for an entry edited after it was proven, as the proven
// original. Each load records that the entry was read. A horizontal fling on
// the body steps to the neighbouring entry of the list order; the top bar
// offers trash or delete, share, prove and edit.

#include "core/database/tables.h"
#include "core/di/provider_container.h"
#include "core/entry/proof_record.h"
#include "features/capture/domain/entry_share_record.h"
#include "features/capture/domain/entry_view_mode.h"
#include "features/capture/domain/entry_view_rules.h"
#include "features/capture/domain/horizontal_fling_tracker.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class AppBarTitle;
class AttachmentBox;
class BirthdayEntryBody;
class EntryDetailsSection;
class EntryDevDetailsSection;
class EntryJsonContentBlock;
class EntryPrivateLockedPanel;
class EntryProofPanel;
class EntryShareHistorySection;
class EntryViewBanner;
class EntryViewModeControl;
class FlowLayout;
class MarkdownContent;
class PrivateEntryBadge;
class TodoEntryChecklist;
class UrlPreviewCard;

class EntryViewScreen : public QWidget {
    Q_OBJECT
public:
    // The error marker of an entry that does not exist.
    static inline const QString kMissing = QStringLiteral("missing");

    // `entryId` is −1 when the route gave none or no number.
    EntryViewScreen(ProviderContainer& container, std::int64_t entryId, QWidget* parent = nullptr);
    ~EntryViewScreen() override;

    // ---- Actions (the controls call these; tests too).
    QCoro::Task<> load();
    void navigateBy(int step);
    // The end of a horizontal drag with its speed in logical pixels per second.
    void handleHorizontalDragEnd(double velocity);
    QCoro::Task<> switchMode(EntryViewMode mode);
    QCoro::Task<> openEdit();
    QCoro::Task<> proveEntry();
    QCoro::Task<> shareEntry();
    QCoro::Task<> confirmMoveToTrash();
    QCoro::Task<> confirmPermanentDelete();
    QCoro::Task<> unlock();
    // The checklist wrote `content` to the store: the shown current entry follows.
    void applyTodoContent(const QString& content);

    // ---- State.
    bool isLoading() const { return m_loading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<EntryRevisionBundle>& bundle() const { return m_bundle; }
    EntryViewMode mode() const { return m_mode; }
    std::int64_t currentEntryId() const { return m_currentEntryId; }
    std::int64_t viewCount() const { return m_viewCount; }
    const std::vector<std::int64_t>& navigationList() const { return m_navList; }
    const std::optional<ProofRecord>& latestProof() const { return m_latestProof; }
    int proofRefreshKey() const { return m_proofRefreshKey; }
    const std::vector<Attachment>& attachments() const { return m_attachments; }
    const QHash<std::int64_t, QString>& attachmentFiles() const { return m_attachmentFiles; }
    const std::vector<EntryShareRecord>& shareRecords() const { return m_shareRecords; }
    bool isProving() const { return m_proving; }
    bool isSharing() const { return m_sharing; }
    bool isPrivate() const;
    bool isLocked() const;
    // The root in proven mode, the current entry otherwise.
    const EntryWithTags* visibleEntry() const;
    std::int64_t visibleEntryId() const;
    // Loads that read the navigation list (it is read once per screen).
    int navigationListReads() const { return m_navReads; }

    // ---- Widgets, for tests.
    QToolButton* backButton() const { return m_back; }
    QString titleBarText() const;
    PrivateEntryBadge* privateBadge() const { return m_badge; }
    QToolButton* trashAction() const { return m_trashAction; }
    QToolButton* shareAction() const { return m_shareAction; }
    QToolButton* proveAction() const { return m_proveAction; }
    QToolButton* editAction() const { return m_editAction; }
    // The centred message ("Entry not found.", "Error: …"), empty while none shows.
    QString messageText() const;
    bool showsProgress() const;
    bool showsBody() const;
    QScrollArea* bodyScroll() const { return m_scroll; }
    EntryViewModeControl* modeControl() const { return m_modeControl; }
    EntryPrivateLockedPanel* lockedPanel() const { return m_lockedPanel; }
    EntryViewBanner* editedBanner() const { return m_editedBanner; }
    EntryViewBanner* provenBanner() const { return m_provenBanner; }
    UrlPreviewCard* previewCard() const { return m_preview; }
    QLabel* titleLabel() const { return m_title; }
    QWidget* readCountRow() const { return m_readRow; }
    QString readCountText() const;
    EntryContentKind contentKind() const { return m_contentKey.kind; }
    QWidget* contentWidget() const { return m_content; }
    QLabel* attachmentsHeading() const { return m_attachmentsHeading; }
    std::vector<AttachmentBox*> attachmentTiles() const;
    EntryDetailsSection* detailsSection() const { return m_details; }
    EntryShareHistorySection* shareHistory() const { return m_shareHistory; }
    EntryProofPanel* proofPanel() const { return m_proofPanel; }
    EntryDevDetailsSection* devSection() const { return m_dev; }

    // "Read once", "Read 3 times" in the interface language.
    static QString readCountLabel(std::int64_t count);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // ---- Building, state to widgets (entry_view_screen.cpp).
    void buildUi();
    void buildBody(QVBoxLayout* column);
    void retranslate();
    void refreshUi();
    void refreshAppBar();
    void refreshBody();
    void refreshContent(const EntryWithTags& visible);
    void refreshAttachments();
    void refreshProofPanel();
    bool trackFling(QObject* watched, QEvent* event);
    // True when the drag that ends now selected text in the widget it began on.
    bool dragSelectedText() const;
    QCoro::Task<> ensureNavList();
    QCoro::Task<> loadAttachmentsFor(std::int64_t entryId);

    // ---- Actions (entry_view_screen_actions.cpp).
    QCoro::Task<bool> confirm(const QString& title, const QString& text, const QString& yesLabel);
    void leaveAfterRemoval(const QString& message);
    void showProveUnavailable();

    ProviderContainer& m_container;
    std::int64_t m_currentEntryId;
    bool m_loading = true;
    std::optional<QString> m_error;
    std::optional<EntryRevisionBundle> m_bundle;
    EntryViewMode m_mode = EntryViewMode::current;
    std::vector<Attachment> m_attachments;
    QHash<std::int64_t, QString> m_attachmentFiles;
    std::vector<EntryShareRecord> m_shareRecords;
    std::vector<std::int64_t> m_navList;
    std::optional<ProofRecord> m_latestProof;
    int m_proofRefreshKey = 0;
    bool m_proving = false;
    bool m_sharing = false;
    std::int64_t m_viewCount = 0;
    // A newer load (a fling while one runs) makes an older one stop quietly.
    quint64 m_loadGeneration = 0;
    int m_navReads = 0;
    bool m_filterInstalled = false;
    HorizontalFlingTracker m_drag;
    // The widget a mouse drag began on.
    QPointer<QWidget> m_dragStart;
    HorizontalFlingTracker m_swipe;
    QPointF m_swipeOffset;
    std::int64_t m_lastSwipeTime = 0;
    int m_lastMouseType = 0;
    std::int64_t m_lastMouseTime = -1;
    QTimer m_swipeEnd;

    // What the shown body was built for: sections reset their open state
    // when another entry shows, and the content is rebuilt only on change.
    std::optional<std::int64_t> m_shownEntryId;
    EntryContentKey m_contentKey;
    std::vector<std::int64_t> m_shownAttachmentIds;
    std::size_t m_shownShareRecords = 0;
    std::optional<std::pair<std::int64_t, bool>> m_proofPanelFor;

    QToolButton* m_back = nullptr;
    AppBarTitle* m_barTitle = nullptr;
    PrivateEntryBadge* m_badge = nullptr;
    QToolButton* m_trashAction = nullptr;
    QToolButton* m_shareAction = nullptr;
    QToolButton* m_proveAction = nullptr;
    QToolButton* m_editAction = nullptr;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_message = nullptr;
    QScrollArea* m_scroll = nullptr;
    EntryViewModeControl* m_modeControl = nullptr;
    EntryPrivateLockedPanel* m_lockedPanel = nullptr;
    EntryViewBanner* m_editedBanner = nullptr;
    EntryViewBanner* m_provenBanner = nullptr;
    UrlPreviewCard* m_preview = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_readRow = nullptr;
    QLabel* m_readIcon = nullptr;
    QLabel* m_readText = nullptr;
    QVBoxLayout* m_contentSlot = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_attachmentsHeading = nullptr;
    QWidget* m_tileBox = nullptr;
    FlowLayout* m_tileFlow = nullptr;
    EntryDetailsSection* m_details = nullptr;
    EntryShareHistorySection* m_shareHistory = nullptr;
    QVBoxLayout* m_proofSlot = nullptr;
    EntryProofPanel* m_proofPanel = nullptr;
    EntryDevDetailsSection* m_dev = nullptr;
};

} // namespace velkaris
