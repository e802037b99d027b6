/*
 * Wires repositories, services and transports into devices that can sync with each other inside
 * one test process. SyncGroupTest owns the transports and timers and hands the same pointers to
 * the devices it makes, so an index or delta that one device writes can be read by another. Each
 * device has its own clock, started at one fixed instant, while the index and sync services sleep
 * through the group's single ManualTimers. Asynchronous calls are run to their end with syncWait,
 * which keeps test bodies sequential.
 */
#pragma once

// Devices of one sync group in a test: each with its own database and data
// folder, all sharing one sync folder and one in-memory Drive and iCloud.

#include "core/database/app_database.h"
#include "core/debug/app_log_buffer.h"
#include "core/entry/attachment_dedupe.h"
#include "core/attachments/attachment_storage.h"
#include "features/sync/data/sync_delta_codec.h"
#include "features/sync/data/sync_index_service.h"
#include "features/sync/data/sync_merge_service.h"
#include "features/sync/data/sync_plan_service.h"
#include "features/sync/data/sync_service.h"
#include "in_memory_sync_transports.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace velkaris::test {

inline const QString kSyncPassword = QStringLiteral("shared sync password");

struct SyncTestDevice {
    SyncTestDevice(const QString& name, std::shared_ptr<FolderSyncTransport> folder,
                   std::shared_ptr<GDriveSyncTransport> drive,
                   std::shared_ptr<InMemoryICloudSyncTransport> icloud, ManualTimers& timers) {
        const QString path = dir.file(name + ".db");
        // path is a local of this constructor, so the opener holds its own copy and stays valid
        // however late the worker runs it.
        worker = std::make_shared<DbWorker>([path] { return SqlConnection::open(path); });
        // Set before a repository receives the worker, so no query can open the connection ahead
        // of the hook.
        worker->setOpeningHook(AppDatabase::openingHook());
        clock = std::make_shared<FakeClock>(Instant::fromSeconds(1709632800));
        storage = std::make_shared<AttachmentStorage>(dir.path());
        entries = std::make_shared<EntriesRepository>(
            worker, clock, AttachmentDedupe::storedFileDigest(storage->folderPath()));
        state = std::make_shared<SyncRepository>(worker, clock);
        index = std::make_shared<SyncIndexService>(state, entries, folder, drive, icloud, clock,
                                                   timers.sleeper());
        plans = std::make_shared<SyncPlanService>(index, entries, state);
        merge = std::make_shared<SyncMergeService>(
            worker, entries, storage, [] {}, clock, QStringLiteral("1.0.0"));
        sync = std::make_shared<SyncService>(merge, state, folder, drive, icloud, index, plans, clock,
                                             nullptr, timers.sleeper());
    }
    // The destructor body runs before the members are destroyed, so the database is closed while
    // its folder still exists.
    ~SyncTestDevice() { syncWait(worker->close()); }

    std::int64_t add(const QString& content, const QStringList& tags = {},
                     std::optional<QString> title = std::nullopt) {
        return syncWait(entries->addEntry(content, tags, title));
    }
    QString deviceId() { return syncWait(state->getOrCreateState()).deviceId; }
    QString instanceKey() { return syncWait(state->getOrCreateInstanceKey()); }

    // Declared first and therefore destroyed last, after the objects that use files in it.
    TempDir dir;
    std::shared_ptr<DbWorker> worker;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<EntriesRepository> entries;
    std::shared_ptr<SyncRepository> state;
    std::shared_ptr<SyncIndexService> index;
    std::shared_ptr<SyncPlanService> plans;
    std::shared_ptr<AttachmentStorage> storage;
    std::shared_ptr<SyncMergeService> merge;
    std::shared_ptr<SyncService> sync;
};

class SyncGroupTest : public ::testing::Test {
protected:
    // The devices are held through unique_ptr, so a returned reference stays valid when a later
    // call makes m_devices grow.
    SyncTestDevice& device(const QString& name) {
        std::shared_ptr<GDriveSyncTransport> drive = m_deviceDrive;
        if (!drive)
            drive = m_drive;
        m_devices.push_back(std::make_unique<SyncTestDevice>(name, m_folder, drive, m_icloud, m_timers));
        return *m_devices.back();
    }
    QString folder() const { return m_shared.path(); }

    // A delta file's bytes carrying the given fingerprints.
    static QByteArray deltaBytes(const QString& deviceId, const QStringList& fingerprints) {
        // The bundle stays empty, and exportedAt is fixed: it does not follow the time that a
        // caller puts in the file name.
        SyncDelta d;
        d.deviceId = deviceId;
        d.exportedAt = Instant::fromSeconds(1709632800);
        d.entryFingerprints = fingerprints;
        return syncWait(SyncDeltaCodec::encodeInBackground(d, kSyncPassword));
    }

    TempDir m_shared;
    ManualTimers m_timers;
    std::shared_ptr<FolderSyncTransport> m_folder =
        std::make_shared<FolderSyncTransport>(QStringLiteral("velkaris-sync"), QStringLiteral("tarvodelta"));
    std::shared_ptr<InMemoryGDriveSyncTransport> m_drive = std::make_shared<InMemoryGDriveSyncTransport>();
    std::shared_ptr<InMemoryICloudSyncTransport> m_icloud = std::make_shared<InMemoryICloudSyncTransport>();
    // The Drive transport devices made from now on use, when not the in-memory one.
    std::shared_ptr<GDriveSyncTransport> m_deviceDrive;
    // Declared last so that the devices go first, while the transports and timers they were given
    // are still alive.
    std::vector<std::unique_ptr<SyncTestDevice>> m_devices;
};

// The log buffer is one instance for the whole process, so a test that looks for its own lines
// clears it first.
inline QStringList syncLogLines(const QString& tag = QStringLiteral("Sync")) {
    QStringList out;
    for (const auto& e : AppLogBuffer::instance().entries())
        if (e.tag == tag)
            out << e.line;
    return out;
}

} // namespace velkaris::test
