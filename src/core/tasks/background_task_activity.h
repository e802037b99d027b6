/*
 * Holds the state of automatic backup and sync as one comparable value, published through a
 * notifier. A change is a struct of optionals that `copyWith` merges into a full new value. The
 * session controller has its own notifier, so replacing it leaves the activity value as it is.
 */
#pragma once

// What the automatic backup and sync are doing, for the home screen, and the
// cancel handle of the running automatic sync.

#include "core/di/notifier.h"
#include "core/di/provider_container.h"
#include "shared/domain/sync_backup_phases.h"

#include <optional>
#include <vector>

namespace velkaris {

// A field added here needs a partner in BackgroundTaskActivity and a line in `copyWith`, or
// setting it has no effect.
struct BackgroundTaskActivityChanges {
    std::optional<bool> autoBackupRunning;
    std::optional<bool> autoSyncRunning;
    std::optional<int> syncProgressPercent;
    std::optional<CloudSyncPhase> syncPhase;
    std::optional<int> syncPlanPull;
    std::optional<int> syncPlanPush;
    std::optional<int> syncPlanPeers;
    std::optional<bool> syncPlanIndexOnly;
    std::optional<bool> syncPlanReady;
    std::optional<bool> syncPullListingRemote;
    std::optional<std::vector<SyncPlanEntryPreview>> syncPlanPullEntries;
    std::optional<std::vector<SyncPlanEntryPreview>> syncPlanPushEntries;
    std::optional<int> backupProgressPercent;
    std::optional<BackupPhase> backupPhase;
    // Does not touch `autoSyncRunning`, so a change that ends a sync sets that to false as well.
    bool clearSyncProgress = false;
    bool clearBackupProgress = false;
};

struct BackgroundTaskActivity {
    bool autoBackupRunning = false;
    bool autoSyncRunning = false;
    int syncProgressPercent = 0;
    CloudSyncPhase syncPhase = CloudSyncPhase::planning;
    int syncPlanPull = 0;
    int syncPlanPush = 0;
    int syncPlanPeers = 0;
    bool syncPlanIndexOnly = false;
    bool syncPlanReady = false;
    bool syncPullListingRemote = false;
    std::vector<SyncPlanEntryPreview> syncPlanPullEntries;
    std::vector<SyncPlanEntryPreview> syncPlanPushEntries;
    int backupProgressPercent = 0;
    BackupPhase backupPhase = BackupPhase::collecting;

    BackgroundTaskActivity copyWith(const BackgroundTaskActivityChanges& c) const;
    // Compares member by member, both entry lists included, so a new field takes part without
    // further edits.
    bool operator==(const BackgroundTaskActivity&) const = default;
};

using BackgroundTaskActivityNotifier = ValueNotifier<BackgroundTaskActivity>;
using BackgroundSyncSessionNotifier = ValueNotifier<std::shared_ptr<CloudSyncSessionController>>;

inline const Provider<BackgroundTaskActivityNotifier> backgroundTaskActivityProvider{
    "backgroundTaskActivityProvider", [](Ref&) { return std::make_shared<BackgroundTaskActivityNotifier>(); }};

// The pointer is shared: a reader holding a copy keeps the controller alive after the notifier's
// value is replaced.
inline const Provider<BackgroundSyncSessionNotifier> backgroundSyncSessionProvider{
    "backgroundSyncSessionProvider", [](Ref&) { return std::make_shared<BackgroundSyncSessionNotifier>(); }};

} // namespace velkaris
