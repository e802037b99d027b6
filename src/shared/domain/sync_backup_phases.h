#pragma once

// Phases and plan previews that the automatic backup and sync runners publish
// for the home screen.

#include <QString>

#include <memory>

namespace velkaris {

enum class CloudSyncPhase { planning, collecting, encrypting, pulling, pushing, finalizing };

enum class BackupPhase { collecting, encrypting, writing, finalizing };

// One entry of a sync plan as shown to the user.
struct SyncPlanEntryPreview {
    QString uuid;
    QString title;
    bool operator==(const SyncPlanEntryPreview&) const = default;
};

// The cancel handle of one cloud sync run.
class CloudSyncSessionController {
public:
    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }

private:
    bool m_cancelled = false;
};

} // namespace velkaris
