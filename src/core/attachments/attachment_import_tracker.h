#pragma once

// Imports that have written a file into the attachments folder but may not
// have recorded its row yet. The sweep over unreferenced files asks it how far
// back it must leave recent files alone, so a picture that is being attached
// while the clean-up runs is never taken for an orphan.

#include "core/di/provider_container.h"

#include <QDateTime>
#include <QHash>

#include <chrono>
#include <memory>

namespace velkaris {

class AttachmentImportTracker {
public:
    // File times may lag the clock by a timer tick and are kept in 2-second
    // steps on some file systems; files this close to the limit stay too.
    static constexpr std::chrono::seconds kTimeMargin{2};

    // Marks one import as running from now until the scope ends.
    class Scope {
    public:
        Scope(std::shared_ptr<QHash<quint64, QDateTime>> running, quint64 id) : m_running(std::move(running)), m_id(id) {}
        Scope(Scope&& other) noexcept : m_running(std::move(other.m_running)), m_id(other.m_id) {}
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        Scope& operator=(Scope&&) = delete;
        ~Scope() {
            if (m_running) m_running->remove(m_id);
        }

    private:
        std::shared_ptr<QHash<quint64, QDateTime>> m_running;
        quint64 m_id;
    };

    Scope begin();

    // Files modified at or after the returned time may belong to an import
    // that has no row yet: the earlier of `sweepStart` and the start of the
    // oldest running import, less the margin.
    QDateTime keepModifiedSince(const QDateTime& sweepStart) const;

    int runningCount() const { return int(m_running->size()); }

private:
    std::shared_ptr<QHash<quint64, QDateTime>> m_running = std::make_shared<QHash<quint64, QDateTime>>();
    quint64 m_nextId = 1;
};

inline const Provider<AttachmentImportTracker> attachmentImportTrackerProvider{
    "attachmentImportTrackerProvider", [](Ref&) { return std::make_shared<AttachmentImportTracker>(); }};

} // namespace velkaris
