#pragma once

// Shows the groups of entries that look duplicated, lets the user choose
// which groups to merge and which entry of each survives, asks once more,
// and merges group by group through the caller's callback (which runs each
// merge as a background job). The answer is the number of entries merged,
// or none when the user left without merging.

#include "core/entry/duplicate_candidate_group.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>

#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QPushButton;
class QProgressBar;

namespace velkaris {

class DuplicateReviewDialog : public QDialog {
    Q_OBJECT
public:
    // (survivor id, the group's other ids in its order) → entries absorbed.
    using MergeCallback = std::function<QCoro::Task<int>(std::int64_t survivorId, QList<std::int64_t> otherIds)>;

    DuplicateReviewDialog(std::vector<DuplicateCandidateGroup> groups, MergeCallback merge, QWidget* parent);

    // Opens the dialog over `context`'s window and waits for its answer.
    static QCoro::Task<std::optional<int>> review(QWidget* context, std::vector<DuplicateCandidateGroup> groups,
                                                  MergeCallback merge);

    bool isSelected(const QString& groupId) const { return m_selected.value(groupId); }
    std::int64_t survivor(const QString& groupId) const { return m_survivor.value(groupId); }
    void setSelected(const QString& groupId, bool selected);
    void chooseSurvivor(const QString& groupId, std::int64_t entryId);
    bool isExpanded(const QString& groupId) const;
    bool isMerging() const { return m_merging; }
    std::optional<int> merged() const { return m_merged; }
    QPushButton* mergeButton() const { return m_mergeButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

    // The monospace line under an entry: id, short uuid and change time.
    static QString identityLine(const DuplicateEntryPreview& entry);
    static QString titleOf(const DuplicateEntryPreview& entry);

    // Starts merging the selected groups (after asking).
    void mergeSelected();
    // Refused while merging.
    void reject() override;

private:
    QCoro::Task<> runMerge();
    void setMerging(bool merging);
    void finishWith(int total);

    std::vector<DuplicateCandidateGroup> m_groups;
    MergeCallback m_merge;
    QHash<QString, bool> m_selected;
    QHash<QString, std::int64_t> m_survivor;
    QHash<QString, QCheckBox*> m_switches;
    QHash<QString, QWidget*> m_bodies;
    QHash<QString, QHash<std::int64_t, QAbstractButton*>> m_radios;
    bool m_merging = false;
    bool m_asking = false;
    std::optional<int> m_merged;
    QPushButton* m_mergeButton;
    QPushButton* m_cancelButton;
    QProgressBar* m_busy;
};

} // namespace velkaris
