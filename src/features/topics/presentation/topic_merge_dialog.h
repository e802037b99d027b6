#pragma once

// The question before a starred topic absorbs its duplicates, and the flow
// around it: on "Merge" the other topics of the group are merged into the
// starred one, every view of the topics is recomputed and "Topics merged."
// is shown; "Cancel" or closing the dialog changes nothing.

#include "core/di/provider_container.h"
#include "features/topics/domain/topic_merge_suggestion.h"

#include <QCoroTask>
#include <QDialog>

class QLabel;
class QPushButton;

namespace velkaris {

class TopicMergeDialog : public QDialog {
    Q_OBJECT
public:
    TopicMergeDialog(TopicMergeSuggestion suggestion, QWidget* parent = nullptr);

    // One other topic is named; several are counted and listed.
    static QString question(const TopicMergeSuggestion& suggestion);

    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* mergeButton() const { return m_merge; }
    QString message() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();

    TopicMergeSuggestion m_suggestion;
    QLabel* m_text;
    QPushButton* m_cancel;
    QPushButton* m_merge;
};

// Asks over `context` and, when confirmed while `context` is still shown,
// merges. Repository failures are passed on.
QCoro::Task<> confirmTopicMerge(QWidget* context, ProviderContainer& container,
                                TopicMergeSuggestion suggestion);

} // namespace velkaris
