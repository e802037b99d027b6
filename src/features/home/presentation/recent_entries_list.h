#pragma once

// The home screen's list view: the entries that pass the home filter, newest
// first, under one header per local calendar day, a hundred at a time. Above
// them a one-line statistics bar with the show-tags switch and, when the
// to-do or birthday list is switched on, shortcuts to them. Pulling the list
// down refreshes every home view. The list follows the store by itself: a
// saved entry shows up at the top of "Today" when the store re-emits.

#include "core/di/async_notifier.h"
#include "core/di/provider_container.h"
#include "core/di/provider_watch.h"
#include "core/entry/entries_repository.h"
#include "core/entry_filter/home_search_filter.h"
#include "features/home/domain/duplicate_fingerprint_cache.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <limits>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class CompactEntryTile;
class ElidedLabel;
class HomePillButton;
class PullToRefresh;

class RecentEntriesList : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 100;
    // Rows built at once; the rest follow on later turns of the event loop.
    static constexpr int kFirstBatch = 40;
    static constexpr int kLaterBatch = 30;

    enum class State { loading, error, empty, list };

    // What counting the rows keeps between lists and between list views.
    struct CountedRows {
        std::weak_ptr<const EntryList> rows;
        int duplicates = 0;
        int tags = 0;
    };
    struct Counts {
        DuplicateFingerprintCache fingerprints;
        std::vector<CountedRows> counted;
        // While a worker counts with the fingerprints, the lists that asked
        // meanwhile; they count again when the fingerprints are back.
        bool away = false;
        std::vector<QPointer<RecentEntriesList>> waiting;
        // How many lists were counted on a worker.
        int workerRuns = 0;
    };
    // Past this many rows without a kept fingerprint (the first list after
    // the start), the rows are counted on a worker.
    static constexpr int kCountOnWorkerFrom = 1000;
    // Or past this many bytes of text to fingerprint, whatever the number of
    // rows: a few long notes take as long as thousands of short ones.
    static constexpr qsizetype kCountOnWorkerFromBytes = 1 << 20;
    // Whether the bar shows the counts of the rows shown now (else "…" for
    // the tags and no duplicates, until they are counted).
    bool countsKnown() const { return m_countsKnown; }
    int countsOnWorker() const { return m_counts->workerRuns; }
    // Counts the rows shown now instead of on the next turn (tests).
    void countNow() {
        m_count.stop();
        countRows();
    }

    explicit RecentEntriesList(ProviderContainer& container, QWidget* parent = nullptr);

    State state() const { return m_state; }
    int visibleCount() const { return m_visibleCount; }
    int shownCount() const { return m_shown; }
    int totalCount() const { return m_total; }
    int duplicateCount() const { return m_duplicates; }
    QString statsText() const;
    QString errorText() const;
    bool hasShowMore() const;
    QString showMoreText() const;
    void showMore();
    // The day headers and entry ids in list order (headers as "#LABEL").
    QStringList itemKeys() const;
    int builtRows() const;
    // The entry rows built so far, in list order.
    QList<CompactEntryTile*> tiles() const;
    bool shortcutShown(const QString& route) const;
    QString shortcutCount(const QString& route) const;
    PullToRefresh* pullToRefresh() const { return m_listPull; }
    PullToRefresh* emptyPullToRefresh() const { return m_emptyPull; }
    QToolButton* showTagsButton() const { return m_tagsButton; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Builds every pending row now (tests, benchmarks).
    void finishBuilding();

    // Applies every pending change now instead of on the next turn.
    void rebuildNow();

Q_SIGNALS:
    // The rows of the current data are on screen (the first batch).
    void rowsShown();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void rebuildRows();
    // Takes the counts of the shown rows from the last few lists counted;
    // false when these rows were not counted yet.
    bool takeCounted(const std::shared_ptr<const EntryList>& rows);
    void countRows();
    // Whether fingerprinting the rows not kept yet is too much for this thread.
    bool countOnWorkerFor(const EntryList& rows) const;
    // Keeps the counts of `rows` for the lists that show them.
    static void keepCounted(Counts& counts, const std::shared_ptr<const EntryList>& rows, int duplicates, int tags);
    // Counts `rows` on a worker with the container's fingerprints, which
    // come back afterwards; then every list that asked meanwhile counts
    // again (and finds these rows counted).
    static QCoro::Task<> countOnWorker(std::shared_ptr<Counts> counts, std::shared_ptr<const EntryList> rows);
    void buildMore(int count);
    void settleColumn();
    void retranslate();
    void openRoute(const QString& path);
    bool wideWindow() const;

    ProviderContainer& m_container;
    ProviderWatch<AsyncNotifier<EntryList>>* m_entries;
    QObject* m_watches;

    State m_state = State::loading;
    int m_visibleCount = kPageSize;
    int m_total = 0;
    int m_shown = 0;
    int m_duplicates = 0;
    int m_tagCount = 0;
    bool m_countsKnown = false;
    bool m_languageChanged = false;
    QString m_storageText;
    QString m_errorText;
    bool m_wide = true;
    QTimer m_rebuild;
    QTimer m_more;
    // The fingerprints and the counts of the last few lists of rows (one
    // memory for the container): a list never changes once made, and clearing a
    // filter, or a new home screen after a save, brings back the very list
    // counted before, so its counts are used again instead of going over
    // every row.
    std::shared_ptr<Counts> m_counts;
    // Counting a new list of 10,000 rows takes several milliseconds: it
    // comes on the next turn, after the rows are drawn.
    QTimer m_count;

    QStackedLayout* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_errorPage;
    QLabel* m_errorLabel;
    QWidget* m_emptyPage;
    QLabel* m_emptyTitle;
    QLabel* m_emptyText;
    PullToRefresh* m_emptyPull;
    QWidget* m_listPage;
    ElidedLabel* m_stats;
    QToolButton* m_tagsButton;
    QWidget* m_shortcuts;
    QWidget* m_todoShortcut = nullptr;
    QWidget* m_birthdayShortcut = nullptr;
    QScrollArea* m_scroll;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
    PullToRefresh* m_listPull;
    HomePillButton* m_more_button = nullptr;

    // What the rows are built from.
    struct Item {
        QString header; // non-empty: a day header
        int row = -1;   // else: index into m_slice
    };
    EntryList m_slice;
    std::vector<Item> m_items;
    int m_built = 0;
    std::vector<QWidget*> m_itemWidgets;
    // The filter the rows were last built for.
    HomeSearchFilter m_builtFilter = HomeSearchFilter::empty();
    // Day headers are never the row a list keeps in place.
    static constexpr qint64 kHeaderKey = std::numeric_limits<qint64>::min();
    QHash<std::int64_t, CompactEntryTile*> m_tileCache;
};

} // namespace velkaris
