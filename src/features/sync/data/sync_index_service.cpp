/*
 * Publishes this device's index, merges the peers' indexes into one catalog to plan with, and
 * deletes own delta files that are no longer needed. Media are handled in the order folder, Drive,
 * iCloud, each only when it is configured. Derivations for peer indexes and own deltas go through
 * m_keys behind the bounds of SyncFileLimits, while a key from prepareIndexKey() waits in a single
 * slot for publishIndex(). A peer index or own delta that cannot be decoded is passed over; a
 * listing, write or deletion that throws ends the call.
 */
#include "features/sync/data/sync_index_service.h"

#include "core/debug/velkaris_log.h"
#include "core/tasks/off_thread.h"
#include "core/backup/backup_bundle_identity.h"
#include "features/sync/data/sync_crypto_cache.h"
#include "features/sync/data/sync_delta_codec.h"
#include "features/sync/data/sync_file_limits.h"
#include "features/sync/data/sync_index_codec.h"
#include "features/sync/data/sync_race.h"
#include "features/sync/data/transport_timeout_exception.h"
#include "features/sync/domain/own_delta_pruning.h"

#include <QCoroTimer>
#include <QCryptographicHash>

#include <algorithm>
#include <deque>

namespace velkaris {

namespace sync_index_service_detail {

const QString kTag = QStringLiteral("Sync");

// An absent id and an empty one both mean that the medium is not in use, so callers may
// dereference the id after this returns true.
bool configured(const std::optional<QString>& id) {
    return id && !id->isEmpty();
}

// A peer's catalog as its index tells it: the listed fingerprints, then any
// fingerprint of its uuid map not listed yet.
EntryCatalog catalogOfIndex(const SyncIndex& index) {
    EntryCatalog c;
    c.fingerprints.reserve(index.entryFingerprints.size());
    for (const QString& fp : index.entryFingerprints)
        c.fingerprints.insert(fp);
    for (const auto& [uuid, fp] : index.entries)
        c.fingerprints.insert(fp);
    c.entriesByUuid = index.entries;
    c.attachmentDigestsByUuid = index.attachmentDigests;
    return c;
}

QStringList fingerprintsOfDelta(const QByteArray& payload) {
    const SyncDelta delta = SyncDeltaCodec::fromPayload(payload);
    // The list stored in the delta is taken as it stands. Only a delta without one has its
    // fingerprints computed from the bundle's entries.
    if (!delta.entryFingerprints.isEmpty())
        return delta.entryFingerprints;
    const QHash<std::int64_t, QString> byId = BackupBundleIdentity::backupFingerprints(delta.bundle);
    QStringList out;
    // Two passes put entries that derive from no other first and derived ones after them, each
    // group in bundle order. With entries 1, 2 (derived from 1) and 3, the result follows 1, 3, 2.
    for (const bool roots : {true, false})
        for (const BackupEntry& e : delta.bundle.entries)
            if (e.derivedFromEntryId.has_value() != roots) {
                const auto it = byId.constFind(e.id);
                if (it != byId.cend())
                    out.append(*it);
            }
    return out;
}

} // namespace sync_index_service_detail

// The derivation given to m_keys captures this and reaches m_budget through it, so the service
// must stay at one address for as long as m_keys can be called.
SyncIndexService::SyncIndexService(std::shared_ptr<SyncRepository> state,
                                   std::shared_ptr<EntriesRepository> entries,
                                   std::shared_ptr<FolderSyncTransport> folder,
                                   std::shared_ptr<GDriveSyncTransport> drive,
                                   std::shared_ptr<ICloudSyncTransport> icloud, std::shared_ptr<Clock> clock,
                                   Sleep sleep)
    : m_state(std::move(state)), m_entries(std::move(entries)), m_folder(std::move(folder)),
      m_drive(std::move(drive)), m_icloud(std::move(icloud)), m_clock(std::move(clock)),
      m_sleep(std::move(sleep)),
      m_keys(DerivedKeyMemo::kDefaultCapacity,
             [this](QString password, QByteArray salt, std::uint32_t iterations, std::uint32_t memoryKiB) {
                 return m_budget.derive({}, std::move(password), std::move(salt), iterations, memoryKiB);
             }) {
    if (!m_sleep)
        m_sleep = [](std::chrono::milliseconds wait) -> QCoro::Task<> { co_await QCoro::sleepFor(wait); };
}

// Passes on the keep if some caller still holds one, and null otherwise. The local pointer holds
// the keep until it is handed to the read, even if its last outside owner lets go meanwhile.
QCoro::Task<std::shared_ptr<const SyncLibrarySnapshot>> SyncIndexService::readLocalLibrary() {
    std::shared_ptr<SyncLibraryKeep> keep = m_kept.lock();
    co_return co_await SyncLibrarySnapshot::read(*m_entries, std::move(keep));
}

// The service remembers the keep only weakly: it lives as long as a caller holds the returned
// pointer. Overlapping callers get the same object, and once the last one lets go the next call
// makes a new one.
std::shared_ptr<SyncLibraryKeep> SyncIndexService::keepLibrary() {
    std::shared_ptr<SyncLibraryKeep> kept = m_kept.lock();
    if (!kept) {
        kept = std::make_shared<SyncLibraryKeep>();
        m_kept = kept;
    }
    return kept;
}

QCoro::Task<EntryCatalog> SyncIndexService::localEntryCatalog() {
    const auto snapshot = co_await readLocalLibrary();
    co_return snapshot->catalog;
}

QCoro::Task<OrderedStringSet> SyncIndexService::localFingerprintSet() {
    const auto snapshot = co_await readLocalLibrary();
    co_return snapshot->catalog.fingerprints;
}

namespace sync_index_service_detail {

// The password enters the prepared key's slot only through a hash.
QByteArray passwordTag(const QString& password) {
    return QCryptographicHash::hash(password.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace sync_index_service_detail

void SyncIndexService::prepareIndexKey(const QString& password) {
    const QByteArray tag = sync_index_service_detail::passwordTag(password);
    // Asking again for the same password keeps the derivation already started. Another password
    // replaces the slot, so at most one prepared key exists at a time.
    if (m_nextIndexKey && m_nextIndexKey->first == tag)
        return;
    m_nextIndexKey.emplace(tag, TarvoFileCodec::startBackupFileKey(password));
}

QCoro::Task<OrderedStringSet> SyncIndexService::publishIndex(std::optional<QString> folderPath,
                                                             std::optional<QString> driveFolderId,
                                                             bool icloud, QString password) {
    using sync_index_service_detail::configured;
    const QString key = co_await m_state->getOrCreateInstanceKey();
    // Everything in the index comes from this one snapshot, so the fingerprint list, the uuid map
    // and the attachment digests agree with each other even if the library changes while the index
    // is encoded or written.
    const auto snapshot = co_await readLocalLibrary();
    SyncIndex index;
    index.updatedAt = m_clock->now();
    index.entryFingerprints = snapshot->catalog.fingerprints.toList();
    // Sorted so that the order in the index depends only on which fingerprints there are, not on
    // the order in which the library was read.
    std::sort(index.entryFingerprints.begin(), index.entryFingerprints.end());
    index.entries = snapshot->catalog.entriesByUuid;
    index.attachmentDigests = snapshot->catalog.attachmentDigestsByUuid;
    index.version = SyncIndex::currentVersion;
    // A key prepared for this password is taken (each file has its own
    // salt, so it serves this one publication); otherwise one starts now.
    std::optional<TarvoFileCodec::PendingFileKey> prepared;
    if (m_nextIndexKey && m_nextIndexKey->first == sync_index_service_detail::passwordTag(password))
        prepared = std::move(m_nextIndexKey->second);
    // Emptied in both cases: a key just taken must not serve a second file, and one for another
    // password is of no use here. Nothing suspends between the check and this line, so overlapping
    // publications on one thread cannot take the same key.
    m_nextIndexKey.reset();
    if (!prepared)
        prepared = TarvoFileCodec::startBackupFileKey(password);
    auto encoding = SyncIndexCodec::encode(std::move(index), password, std::move(*prepared));
    const QByteArray bytes = co_await std::move(encoding);
    const QString name = SyncIndexCodec::fileNameFor(key);
    // The same bytes go to each configured medium in turn. An exception from one write leaves the
    // method, so the media after it do not get the new index in this call.
    if (configured(folderPath))
        co_await m_folder->writeDelta(bytes, name, *folderPath);
    if (configured(driveFolderId))
        co_await m_drive->writeIndex(bytes, name, *driveFolderId);
    if (icloud)
        co_await m_icloud->writeIndex(bytes, name);
    // The set that was published, not a fresh read: entries added during the writes are not in it.
    co_return snapshot->catalog.fingerprints;
}

QCoro::Task<std::vector<SyncIndexFile>> SyncIndexService::listDriveIndicesWithinLimit(QString folderId) {
    QCoro::Task<std::vector<SyncIndexFile>> listing = m_drive->listIndices(folderId);
    // A QCoro task runs as soon as it is created, so the limit counts from the start of the
    // listing and not from the await below.
    QCoro::Task<> limit =
        m_sleep(std::chrono::duration_cast<std::chrono::milliseconds>(kDriveIndexListingTimeout));
    // An empty result means that the limit ended first. It becomes an exception because an empty
    // list would read as a Drive folder without peers.
    std::optional<std::vector<SyncIndexFile>> files =
        co_await SyncRace::firstOf<std::vector<SyncIndexFile>>(std::move(listing), std::move(limit));
    if (!files) {
        VelkarisLog::w(sync_index_service_detail::kTag, QStringLiteral("GDrive listIndices timed out"));
        throw TransportTimeoutException(QStringLiteral("gdrive_list_indices"));
    }
    co_return std::move(*files);
}

QCoro::Task<PeerSyncCatalog> SyncIndexService::loadPeerCatalog(std::optional<QString> folderPath,
                                                               std::optional<QString> driveFolderId,
                                                               bool icloud, QString ownInstanceKey,
                                                               QString password, IndexLoaded onIndexLoaded) {
    using sync_index_service_detail::configured;
    std::vector<SyncIndexFile> files;
    const auto append = [&files](std::vector<SyncIndexFile> more) {
        for (SyncIndexFile& f : more)
            files.push_back(std::move(f));
    };
    if (configured(folderPath)) {
        std::vector<SyncIndexFile> more = co_await m_folder->listIndices(*folderPath);
        append(std::move(more));
    }
    if (configured(driveFolderId)) {
        std::vector<SyncIndexFile> more = co_await listDriveIndicesWithinLimit(*driveFolderId);
        append(std::move(more));
    }
    if (icloud) {
        std::vector<SyncIndexFile> more = co_await m_icloud->listIndices();
        append(std::move(more));
    }
    // Our own index is no peer: counted as one, it would make local entries look as if another
    // device held them. The name is compared with the bare instance key, without the suffix that
    // fileNameFor() adds.
    std::erase_if(files, [&](const SyncIndexFile& f) { return f.name == ownInstanceKey; });

    // Indexes decode a few at a time (decryption, LZMA and JSON run on
    // workers): three peers cost little more than one. Their key derivations
    // share one memory budget, and a header asking for more than twice this
    // program's own cost is refused before anything is derived.
    constexpr int kDecodesInFlight = 3;
    std::vector<SyncIndex> indexes;
    int skipped = 0;
    const int count = static_cast<int>(files.size());
    std::deque<QCoro::Task<SyncIndex>> inFlight;
    int started = 0;
    const auto startNext = [&] {
        // The bytes are moved into the decoder, so each file can be started only once; started
        // grows by one per call and ensures that.
        SyncIndexFile& file = files[std::size_t(started++)];
        inFlight.push_back(SyncIndexCodec::decode(
            std::move(file.bytes), password,
            SyncFileLimits::bounded(SyncFileLimits::Kind::index, m_keys.derivation())));
    };
    // Results are awaited in list order, and the front of the queue is the decode of file i. With
    // five files, round 0 starts 0, 1 and 2, round 1 starts 3 and round 2 starts 4. The inner loop
    // leaves started above i, so the queue is not empty when its front is taken.
    for (int i = 0; i < count; ++i) {
        while (started < count && started - i < kDecodesInFlight)
            startNext();
        // Reported before the result is awaited, so the count runs from 1 to the total even when
        // some of the files turn out to be unreadable.
        if (onIndexLoaded)
            onIndexLoaded(i + 1, count);
        QCoro::Task<SyncIndex> decoding = std::move(inFlight.front());
        inFlight.pop_front();
        try {
            SyncIndex index = co_await decoding;
            indexes.push_back(std::move(index));
        } catch (...) {
            // Another password, a damaged file or no index at all: this
            // peer cannot be planned with, the others still can.
            ++skipped;
        }
    }
    // Tens of thousands of fingerprints merged: a worker's job.
    auto merge = [indexes = std::move(indexes)] {
        PeerSyncCatalog merged;
        for (const SyncIndex& index : indexes)
            merged.add(sync_index_service_detail::catalogOfIndex(index));
        return merged;
    };
    PeerSyncCatalog catalog = co_await runOffThread(std::move(merge));
    if (skipped > 0)
        VelkarisLog::w(sync_index_service_detail::kTag,
                       QStringLiteral("Skipped %1 peer index file(s) (decode failed); %2 usable peer(s)")
                           .arg(skipped)
                           .arg(catalog.peerCount));
    co_return catalog;
}

QCoro::Task<std::vector<SyncFileMeta>>
SyncIndexService::listOwnRemoteDeltas(QString deviceId, std::optional<QString> folderPath,
                                      std::optional<QString> driveFolderId, bool icloud) {
    using sync_index_service_detail::configured;
    // Nothing is merged by name: a delta stored on two media appears twice, once for each.
    std::vector<SyncFileMeta> own;
    const auto keepOwn = [&](const std::vector<SyncFileMeta>& listing) {
        for (const SyncFileMeta& m : listing)
            if (m.deviceId == deviceId)
                own.push_back(m);
    };
    if (configured(folderPath)) {
        const std::vector<SyncFileMeta> listing = co_await m_folder->listDeltas(*folderPath);
        keepOwn(listing);
    }
    if (configured(driveFolderId)) {
        const std::vector<SyncFileMeta> listing = co_await m_drive->listDeltas(*driveFolderId);
        keepOwn(listing);
    }
    if (icloud) {
        const std::vector<SyncFileMeta> listing = co_await m_icloud->listDeltas();
        keepOwn(listing);
    }
    co_return own;
}

QCoro::Task<std::optional<QStringList>> SyncIndexService::decodeFingerprints(QByteArray bytes,
                                                                             QString password) {
    try {
        // A sync master key comes from the process's cache, shared with the delta codec, while a
        // derivation from the header's own parameters passes the delta bound first and then
        // m_keys.
        TarvoFileCodec::SyncKeyLookup lookup = [](QString pw) {
            return SyncCryptoCache::shared().masterKey(std::move(pw));
        };
        TarvoFileCodec::KeyDerivation derive =
            SyncFileLimits::bounded(SyncFileLimits::Kind::delta, m_keys.derivation());
        QByteArray payload =
            co_await TarvoFileCodec::decode(std::move(bytes), password, std::move(lookup), std::move(derive));
        auto read = [payload = std::move(payload)] {
            return sync_index_service_detail::fingerprintsOfDelta(payload);
        };
        co_return co_await runOffThread(std::move(read));
    } catch (...) {
        // No value means that the content is unknown, which differs from an empty list. Callers
        // must not take it as a reason to delete the file.
        co_return std::nullopt;
    }
}

// Reduces the folder transport's result to its bytes, so that the folder fits the same Reader type
// as Drive and iCloud.
QCoro::Task<QByteArray> SyncIndexService::readFolderBytes(QString fileName, QString folderPath) {
    FolderSyncTransport::ReadFile file =
        co_await m_folder->readDelta(std::move(fileName), std::move(folderPath));
    co_return std::move(file.bytes);
}

// The record is held by reference across suspensions, so it must outlive the returned task. Both
// callers keep it in a listing of their own and await the task at once.
QCoro::Task<std::optional<QStringList>> SyncIndexService::readFingerprints(const SyncFileMeta& record,
                                                                           QString password, Reader reader) {
    QByteArray bytes;
    try {
        bytes = co_await reader(record);
    } catch (...) {
        co_return std::nullopt;
    }
    co_return co_await decodeFingerprints(std::move(bytes), std::move(password));
}

QCoro::Task<std::vector<SyncFileMeta>> SyncIndexService::withOwnManifests(QString ownDeviceId,
                                                                          std::vector<SyncFileMeta> listing,
                                                                          QString password, Reader reader,
                                                                          std::vector<SyncFileMeta> written) {
    // The pointers lead into written, which this coroutine owns and does not change, so they stay
    // valid while it is suspended.
    QHash<QString, const SyncFileMeta*> writtenByName;
    for (const SyncFileMeta& w : written)
        writtenByName.insert(w.fileName, &w);
    for (SyncFileMeta& record : listing) {
        if (record.deviceId != ownDeviceId || !record.fingerprints.isEmpty())
            continue;
        const SyncFileMeta* known = writtenByName.value(record.fileName);
        // The name alone does not prove that the stored file is the one just written; an equal
        // SHA-256 does, and then the known list saves a download and a decryption. A record
        // without a hash is read instead.
        if (known && !record.sha256.isEmpty() && known->sha256 == record.sha256 && !known->fingerprints.isEmpty()) {
            record.fingerprints = known->fingerprints;
            continue;
        }
        const std::optional<QStringList> fps = co_await readFingerprints(record, password, reader);
        // A failed read leaves the list empty, so the record still counts as one whose content is
        // not known.
        if (fps && !fps->isEmpty())
            record.fingerprints = *fps;
    }
    co_return listing;
}

// Deletes in two passes: first the files that selectObsoleteOwnDeltas() picks, up to the budget,
// then those whose fingerprints the peers cover. The reference parameters must outlive the task,
// which holds because pruneOwnDeltas() awaits it directly. superseded and covered are running
// totals over the media.
QCoro::Task<> SyncIndexService::pruneMedium(std::vector<SyncFileMeta> listing, int manifestCap,
                                            const QSet<QString>& live, const QString& ownDeviceId,
                                            const QSet<QString>& keep, const QString& password,
                                            const std::vector<EntryCatalog>& peers, Reader reader,
                                            Deleter deleter, int& superseded, int& covered) {
    const std::vector<SyncFileMeta> obsolete =
        OwnDeltaPruning::selectObsoleteOwnDeltas(live, listing, ownDeviceId, keep, manifestCap);
    // What earlier media have left of the budget. The difference is held at 0 before the cast,
    // since a negative value would become a huge unsigned one.
    const std::size_t allowed = std::size_t(std::max(0, kDeleteBudget - superseded));
    QSet<QString> deleted;
    for (std::size_t i = 0; i < obsolete.size() && i < allowed; ++i) {
        co_await deleter(obsolete[i]);
        // The listing is not read again, so the second pass needs these names to avoid deleting a
        // file twice.
        deleted.insert(obsolete[i].fileName);
        ++superseded;
    }
    // With no peer known, nobody else is known to hold the content, so nothing may be deleted for
    // being covered.
    if (peers.empty())
        co_return;
    for (const SyncFileMeta& record : listing) {
        if (record.deviceId != ownDeviceId || keep.contains(record.fileName) ||
            deleted.contains(record.fileName))
            continue;
        std::optional<QStringList> fps = record.fingerprints;
        // An empty list means not known rather than no entries, so the file itself is read. If
        // that fails too, the file stays.
        if (fps->isEmpty())
            fps = co_await readFingerprints(record, password, reader);
        if (!fps)
            continue;
        if (OwnDeltaPruning::peersCoverAllFingerprints(peers, *fps)) {
            co_await deleter(record);
            ++covered;
        }
    }
}

QCoro::Task<int> SyncIndexService::pruneOwnDeltas(QSet<QString> liveFingerprints, QString ownDeviceId,
                                                  std::optional<QString> folderPath,
                                                  std::optional<QString> driveFolderId, bool icloud,
                                                  QSet<QString> keepOwnDeltaFileNames, QString password,
                                                  std::vector<EntryCatalog> peers,
                                                  std::vector<SyncFileMeta> written) {
    using sync_index_service_detail::configured;
    // Shared by all media, so the budget holds for the whole run. If the folder uses it up, the
    // first pass deletes nothing on Drive or iCloud, while the second pass still runs there.
    int superseded = 0;
    int covered = 0;
    if (configured(folderPath)) {
        const QString path = *folderPath;
        // The readers and deleters are plain lambdas that return a task, not coroutines
        // themselves, so their captures are used up before anything suspends.
        Reader reader = [this, path](const SyncFileMeta& m) -> QCoro::Task<QByteArray> {
            return readFolderBytes(m.fileName, path);
        };
        Deleter deleter = [this, path](const SyncFileMeta& m) {
            return m_folder->deleteDelta(m.fileName, path);
        };
        std::vector<SyncFileMeta> listing = co_await m_folder->listDeltas(path);
        // Fills in missing fingerprints before files are chosen, so that the first pass can judge
        // them. written is copied here because the iCloud branch needs it again.
        listing = co_await withOwnManifests(ownDeviceId, std::move(listing), password, reader, written);
        co_await pruneMedium(std::move(listing), 0, liveFingerprints, ownDeviceId, keepOwnDeltaFileNames,
                             password, peers, reader, deleter, superseded, covered);
    }
    if (configured(driveFolderId)) {
        const QString id = *driveFolderId;
        Reader reader = [this, id](const SyncFileMeta& m) {
            return m_drive->readDelta(m.remoteFileId, m.fileName, id);
        };
        Deleter deleter = [this, id](const SyncFileMeta& m) { return m_drive->deleteDelta(m.fileName, id); };
        std::vector<SyncFileMeta> listing = co_await m_drive->listDeltas(id);
        // The Drive listing goes in without withOwnManifests(), so a record without fingerprints
        // is downloaded only if the second pass reaches it.
        co_await pruneMedium(std::move(listing), kDriveManifestCap, liveFingerprints, ownDeviceId,
                             keepOwnDeltaFileNames, password, peers, reader, deleter, superseded, covered);
    }
    if (icloud) {
        Reader reader = [this](const SyncFileMeta& m) { return m_icloud->readDelta(m.fileName); };
        Deleter deleter = [this](const SyncFileMeta& m) { return m_icloud->deleteDelta(m.fileName); };
        std::vector<SyncFileMeta> listing = co_await m_icloud->listDeltas();
        listing = co_await withOwnManifests(ownDeviceId, std::move(listing), password, reader, written);
        co_await pruneMedium(std::move(listing), 0, liveFingerprints, ownDeviceId, keepOwnDeltaFileNames,
                             password, peers, reader, deleter, superseded, covered);
    }
    // Counts deletions rather than distinct deltas: one removed from both the folder and iCloud
    // adds two.
    const int total = superseded + covered;
    if (total > 0) {
        QString line = QStringLiteral("Pruned %1 own delta file(s): %2 superseded, %3 covered by all peers")
                           .arg(total)
                           .arg(superseded)
                           .arg(covered);
        if (superseded >= kDeleteBudget)
            line += QStringLiteral(" (batch limit reached, more follow next run)");
        VelkarisLog::i(sync_index_service_detail::kTag, line);
    }
    co_return total;
}

} // namespace velkaris
