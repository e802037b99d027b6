#pragma once

// Where the home filter is set: a full-text query, tags and a range of days.
// "Search" installs the filter and returns to the home screen; "Clear
// selection" unfilters the home views at once. Named searches are kept for
// reuse, and the menu starts the entries clean-up.

#include "core/di/provider_container.h"
#include "features/search/domain/saved_search.h"

#include <QDateTime>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>
#include <vector>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class AppBarTitle;
class BackAction;
class ProgressRing;
class TagFilterPanel;

class SearchScreen : public QWidget {
    Q_OBJECT
public:
    explicit SearchScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // 5 March 2025 is "5.3.2025" in every language.
    static QString formatDate(const QDate& date);

    QLineEdit* queryField() const { return m_query; }
    TagFilterPanel* tagPanel() const { return m_tags; }
    QPushButton* fromButton() const { return m_fromButton; }
    QPushButton* toButton() const { return m_toButton; }
    QPushButton* searchButton() const { return m_searchButton; }
    QToolButton* saveButton() const { return m_saveButton; }
    QToolButton* clearButton() const { return m_clearButton; }
    QToolButton* menuButton() const { return m_menuButton; }
    QString hintText() const;
    bool isApplied() const { return m_applied; }
    bool isCleanupRunning() const { return m_cleanupRunning; }
    const QStringList& selection() const { return m_selection; }
    const QStringList& availableTags() const { return m_availableTags; }
    const std::optional<QDateTime>& from() const { return m_from; }
    const std::optional<QDateTime>& to() const { return m_to; }
    const std::vector<SavedSearch>& savedSearches() const { return m_saved; }
    // The chip of a saved search and its delete mark, by the search's id.
    QPushButton* savedSearchChip(std::int64_t id) const;
    QToolButton* savedSearchDeleteMark(std::int64_t id) const;

    void search();
    void applySavedSearch(const SavedSearch& saved);
    void deleteSavedSearch(std::int64_t id);
    void clearSearchFilter();
    void saveCurrentSearch();
    void confirmTagCleanup();
    void pickDate(bool from);

Q_SIGNALS:
    // The tags or the saved searches finished loading (also after a failure).
    void tagsLoaded();
    void savedSearchesLoaded();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class SearchScreenTasks;
    void hydrateFromActiveFilter();
    void loadTags();
    void loadSavedSearches();
    void setSelection(const QStringList& selection);
    void setApplied(bool applied);
    void setCleanupRunning(bool running);
    void rebuildSavedChips();
    void refreshDates();
    void retranslate();
    void close();

    ProviderContainer& m_container;
    QStringList m_selection;
    std::optional<QDateTime> m_from;
    std::optional<QDateTime> m_to;
    std::vector<SavedSearch> m_saved;
    bool m_cleanupRunning = false;
    bool m_applied = false;
    QStringList m_availableTags;

    BackAction* m_back;
    AppBarTitle* m_title;
    QToolButton* m_saveButton;
    QToolButton* m_clearButton;
    QToolButton* m_menuButton;
    ProgressRing* m_cleanupRing;
    QWidget* m_panel;
    QLabel* m_queryLabel;
    QLineEdit* m_query;
    TagFilterPanel* m_tags;
    QPushButton* m_fromButton;
    QPushButton* m_toButton;
    QLabel* m_savedCaption;
    QWidget* m_savedRow;
    QHBoxLayout* m_savedLayout;
    QPushButton* m_searchButton;
    QLabel* m_hint;
};

} // namespace velkaris
