#pragma once

// The steps of a long operation that a dialog shows while it runs: each step
// pending, active, done or failed. The controller moves them by a few fixed
// rules and tells its listeners after every change.

#include "core/di/notifier.h"

#include <QList>
#include <QString>

#include <optional>

namespace velkaris {

enum class ProcessStepStatus { pending, active, done, failed };

// One step. A value never changes in place; every change makes a new one.
class ProcessStepData {
public:
    explicit ProcessStepData(QString title, std::optional<QString> subtitle = std::nullopt,
                             ProcessStepStatus status = ProcessStepStatus::pending)
        : m_title(std::move(title)), m_subtitle(subtitle.value_or(QString())), m_hasSubtitle(subtitle.has_value()),
          m_status(status) {}

    const QString& title() const { return m_title; }
    std::optional<QString> subtitle() const { return m_hasSubtitle ? std::optional<QString>(m_subtitle) : std::nullopt; }
    ProcessStepStatus status() const { return m_status; }

    ProcessStepData withStatus(ProcessStepStatus status) const { return ProcessStepData(m_title, subtitle(), status); }
    ProcessStepData withSubtitle(std::optional<QString> subtitle) const {
        return ProcessStepData(m_title, std::move(subtitle), m_status);
    }

    bool operator==(const ProcessStepData&) const = default;

private:
    // Kept as a text and a flag rather than an optional, which g++ 12 reports
    // falsely as uninitialised when such values are copied around.
    QString m_title;
    QString m_subtitle;
    bool m_hasSubtitle;
    ProcessStepStatus m_status;
};

class ProcessTimelineController : public NotifierBase {
    Q_OBJECT
public:
    // Keeps its own copy of `steps`; their statuses are taken as given.
    explicit ProcessTimelineController(QList<ProcessStepData> steps, QObject* parent = nullptr);

    // A copy: changing it never reaches the controller.
    QList<ProcessStepData> steps() const { return m_steps; }
    // Whether some step is done or failed.
    bool anyEnded() const;
    // Whether there are steps and every one is done.
    bool allDone() const;

    // Steps before `index` done, the step active, later ones pending. An index
    // outside the list changes nothing.
    void start(int index);
    // Steps before `index` done, the step failed with `message` as subtitle,
    // later ones untouched. An index outside the list means the last step.
    void failAt(int index, const QString& message);
    // Every step done; subtitles (a failure's message too) are kept.
    void completeAll();
    // The first active step gets `text` as its subtitle; nothing without one.
    void updateActiveSubtitle(const QString& text);

private:
    void replace(QList<ProcessStepData> steps);

    QList<ProcessStepData> m_steps;
};

} // namespace velkaris
