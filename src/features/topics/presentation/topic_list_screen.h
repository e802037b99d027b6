#pragma once

// All visible topics as a plain list ("/topics"): each with its number of
// entries and when it was last edited or read, starred ones first; a merge
// button where a starred topic has duplicates; below, the collapsed section
// of topics marked "Not interested". A row opens the topic's own screen.

#include "core/di/provider_container.h"

#include <QTimer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class QToolButton;

namespace velkaris {

class AppBarTitle;
class DismissedTopicsSection;

class TopicListScreen : public QWidget {
    Q_OBJECT
public:
    enum class State { loading, error, empty, list };

    explicit TopicListScreen(ProviderContainer& container, QWidget* parent = nullptr);

    State state() const { return m_state; }
    QString errorText() const { return m_errorText; }
    // Per row: name and subtitle.
    QStringList rowTitles() const;
    QStringList rowSubtitles() const;
    // The trailing buttons of a row, by object name ("merge", "star",
    // "chevron"), in their order.
    QStringList rowTrailing(const QString& uid) const;
    QToolButton* mergeButton(const QString& uid) const;
    QWidget* row(const QString& uid) const;
    bool showsNoTopicsText() const;
    DismissedTopicsSection* dismissedSection() const { return m_dismissed; }

    void rebuildNow();

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void retranslate();

    ProviderContainer& m_container;
    State m_state = State::loading;
    QString m_errorText;
    QTimer m_rebuild;
    AppBarTitle* m_title;
    QStackedLayout* m_stack;
    QWidget* m_loadingPage;
    QLabel* m_errorLabel;
    QLabel* m_emptyLabel;
    QScrollArea* m_scroll;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
    QLabel* m_noTopics;
    DismissedTopicsSection* m_dismissed = nullptr;
};

} // namespace velkaris
