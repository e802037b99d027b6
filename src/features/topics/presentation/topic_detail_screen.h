#pragma once

// One topic on its own screen ("/topics/<uid>"): a small map of its tags,
// facts about it, its tags to add to and remove, and its entries in the
// chosen order. From here the topic is starred or hidden and entries open.

#include "core/di/provider_container.h"
#include "features/topics/domain/topic_detail_data.h"

#include <QCoroTask>
#include <QTimer>
#include <QWidget>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class AppBarTitle;
class FlowLayout;
class MindboardCardBackground;
class TopicMiniMap;

class TopicDetailScreen : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, gone, topic };
    static constexpr double kBackgroundShare = 0.45;

    TopicDetailScreen(ProviderContainer& container, QString uid, QWidget* parent = nullptr);

    const QString& uid() const { return m_uid; }
    State state() const { return m_state; }
    QString title() const;
    QString messageText() const;
    int openCount() const { return m_openCount; }
    // The fact pills' texts, in order.
    QStringList pillTexts() const;
    QStringList tagChips() const;
    // The listed entries' titles and subtitles, in the shown order.
    QStringList entryTitles() const;
    QStringList entrySubtitles() const;
    QToolButton* starButton() const { return m_star; }
    QToolButton* dismissButton() const { return m_dismiss; }
    QToolButton* addTagButton() const { return m_addTag; }
    QToolButton* sortButton() const { return m_sort; }
    TopicMiniMap* miniMap() const { return m_miniMap; }
    MindboardCardBackground* background() const { return m_background; }

    QCoro::Task<> toggleStar();
    QCoro::Task<> dismissTopic();
    QCoro::Task<> removeTag(QString tag);
    QCoro::Task<> addTags();

    void rebuildNow();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeFullPage();
    void rebuild();
    void showTopic(const TopicDetailData& data);
    void retranslate();
    void invalidateViews();
    QCoro::Task<> recordOpening();

    ProviderContainer& m_container;
    QString m_uid;
    State m_state = State::loading;
    int m_openCount = 0;
    std::optional<TopicDetailData> m_shown;
    QTimer m_rebuild;
    QObject* m_watches;

    AppBarTitle* m_title;
    QToolButton* m_star;
    QToolButton* m_dismiss;
    QStackedLayout* m_stack;
    QWidget* m_loadingPage;
    QLabel* m_message;
    QWidget* m_full;
    MindboardCardBackground* m_background;
    QScrollArea* m_scroll;
    TopicMiniMap* m_miniMap;
    QWidget* m_pills;
    FlowLayout* m_pillLayout;
    QLabel* m_tagsHeader;
    QToolButton* m_addTag;
    QWidget* m_chips;
    FlowLayout* m_chipLayout;
    QLabel* m_entriesHeader;
    QLabel* m_entryCount;
    QToolButton* m_sort;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
};

} // namespace velkaris
