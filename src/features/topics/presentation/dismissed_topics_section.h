#pragma once

// The topics the user marked "Not interested", under a header that opens and
// closes the list. Each can be shown again, which brings it back to the mind
// board and the topic list.

#include "core/database/tables.h"
#include "core/di/provider_container.h"

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class DismissedTopicsSection : public QWidget {
    Q_OBJECT
public:
    DismissedTopicsSection(ProviderContainer& container, std::vector<Topic> topics, bool initiallyExpanded,
                           QWidget* parent = nullptr);

    // A rebuild: new topics; turning `initiallyExpanded` on expands the
    // section, nothing ever collapses it but the header.
    void setTopics(std::vector<Topic> topics, bool initiallyExpanded);
    const std::vector<Topic>& topics() const { return m_topics; }

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QToolButton* header() const { return m_header; }
    QString countText() const;
    // The "Show again" button of a topic (null when it is not listed or the
    // section is collapsed).
    QPushButton* showAgainButton(const QString& uid) const;

    // Restores the topic, recomputes the topic views and says so.
    QCoro::Task<> showAgain(Topic topic);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuildRows();
    void retranslate();

    ProviderContainer& m_container;
    std::vector<Topic> m_topics;
    bool m_initiallyExpanded;
    bool m_expanded;
    QToolButton* m_header;
    QLabel* m_title;
    QLabel* m_count;
    QLabel* m_arrow;
    QLabel* m_explanation;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
};

} // namespace velkaris
