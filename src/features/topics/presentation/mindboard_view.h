#pragma once

// The mind board page of the home screen: the status strip with its three
// rotating activity charts above the topic cards, packed into a grid that
// fills the visible height. Cards that do not fit, and the topics marked
// "Not interested", are reached through "All topics", which switches the
// board into a scrolling show-all mode (kept as a preference). Without any
// card the page explains where topics come from and lists the five latest
// entries. Pulling the board down reloads it, deriving topics anew.

#include "core/di/provider_container.h"
#include "features/topics/domain/topic_board_planner.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

#include <functional>
#include <map>

class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace velkaris {

class RebuildWhenShown;

class DismissedTopicsSection;
class MindboardStatusStrip;
class PullToRefresh;
class TopicCard;

class MindboardView : public QWidget {
    Q_OBJECT
public:
    // The status band is a tenth of the window's height, within these bounds.
    static constexpr double kBandShare = 0.10;
    static constexpr int kBandMin = 58;
    static constexpr int kBandMax = 92;
    static constexpr int kRecentShown = 5;
    static constexpr int kCollapseScrollMs = 320;

    enum class State { loading, error, empty, board };

    MindboardView(ProviderContainer& container, bool isActive, std::function<void()> onOpenList,
                  QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }

    State state() const { return m_state; }
    QString errorText() const;
    bool isShowAllMode() const { return m_showAllMode; }
    const TopicBoardPlan& plan() const { return m_plan; }
    // The card widgets on the board: placed ones first, then the overflow.
    std::vector<TopicCard*> cardWidgets() const;
    TopicCard* cardWidget(const QString& uid) const;
    QAbstractButton* allTopicsButton() const { return m_allTopics; }
    QAbstractButton* collapseButton() const { return m_collapse; }
    DismissedTopicsSection* dismissedSection() const { return m_dismissed; }
    MindboardStatusStrip* statusStrip() const { return m_strip; }
    PullToRefresh* pullToRefresh() const { return m_boardPull; }
    PullToRefresh* emptyPullToRefresh() const { return m_emptyPull; }
    QScrollArea* boardScroll() const { return m_scroll; }
    QAbstractButton* openListButton() const { return m_openList; }
    // The rows of the empty state's recent entries (titles), or its message.
    QStringList recentRowTitles() const;
    QString recentMessage() const;
    QWidget* boardArea() const { return m_area; }

    // Reloads cards and status snapshot; completes when both are there.
    QCoro::Task<> refreshBoard();
    // Scrolls back to the top and leaves show-all mode; one at a time.
    QCoro::Task<> collapseToMainTopics();
    bool isCollapsing() const { return m_collapsing; }

    // Card actions, each followed by recomputing the topic views.
    QCoro::Task<> toggleStar(Topic topic);
    QCoro::Task<> dismiss(Topic topic);

    // Applies pending provider changes now (tests).
    void rebuildNow();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void layoutFrame();
    void layoutBoard();
    void rebuildRecent();
    void watchRecentEntries();
    TopicCard* cardFor(const MindboardCard& card);
    void retranslate();

    ProviderContainer& m_container;
    bool m_active;
    std::function<void()> m_onOpenList;
    State m_state = State::loading;
    bool m_showAllMode = false;
    bool m_collapsing = false;
    bool m_layingOut = false;
    TopicBoardPlan m_plan;
    std::vector<MindboardCard> m_cards;

    QObject* m_watches;
    QObject* m_recentWatch = nullptr;
    QTimer m_rebuild;
    RebuildWhenShown* m_whenShown = nullptr;
    std::vector<std::function<void()>> m_catchUps;
    MindboardStatusStrip* m_strip;
    QWidget* m_area;
    QStackedLayout* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_errorPage;
    QLabel* m_errorLabel;
    QString m_errorText;

    PullToRefresh* m_boardPull;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QAbstractButton* m_allTopics;
    QWidget* m_hint = nullptr;
    QAbstractButton* m_collapse;
    DismissedTopicsSection* m_dismissed = nullptr;
    std::map<QString, TopicCard*> m_cardWidgets;
    std::vector<QString> m_shownOrder;

    PullToRefresh* m_emptyPull;
    QScrollArea* m_emptyScroll;
    QLabel* m_emptyTitle;
    QLabel* m_emptyText;
    QLabel* m_emptyIcon;
    QWidget* m_emptyPanel = nullptr;
    QLabel* m_recentHeading;
    QWidget* m_recentRows;
    QVBoxLayout* m_recentLayout;
    QLabel* m_recentMessage;
    QAbstractButton* m_openList = nullptr;
};

} // namespace velkaris
