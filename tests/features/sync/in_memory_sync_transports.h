/*
 * Lets sync code run against two remote stores without a network, a disk or real time. Both stores
 * keep their files in public containers that a test can seed and inspect directly, while the code
 * under test goes through the transport interfaces. On the Drive side new files enter through
 * plant(), listings go through live() and pages(), and metaOf() turns stored properties back into
 * a meta. On the iCloud side readDelta() is the way to content for index listings too, so a
 * pending download delays or fails both. File times come from each store's now, which moves only
 * when it is set.
 */
#pragma once

// Drive and iCloud media held in memory, keeping the contracts the sync
// engine relies on: Drive lists in pages of 100, skips trashed files, keeps a
// file's meta in its properties (a manifest of at most 27 fingerprints as
// "f0"…, or all of them comma-joined as "fps"), has remote ids, always creates
// on writeDelta and replaces on writeIndex; iCloud skips its marker file and
// reports downloads still pending for the first attempts. Either can be told
// to stall its index listing, and a manual timer stands in for the clock of
// time-outs.

#include "core/tasks/completion_signal.h"
#include "features/sync/data/gdrive_sync_exception.h"
#include "features/sync/data/gdrive_sync_transport.h"
#include "features/sync/data/icloud_sync_exception.h"
#include "features/sync/data/icloud_sync_transport.h"
#include "features/sync/domain/sync_delta.h"

#include <QCryptographicHash>
#include <QMap>

#include <algorithm>
#include <chrono>
#include <map>

namespace velkaris::test {

// Sleeps that end when the test moves the clock past them.
class ManualTimers {
public:
    // The deadline counts from the manual clock: a 300 ms sleep begun at 200 is due at 500. Even a
    // zero wait suspends until the next advance(). The list holds a copy of the signal, so copies
    // must share their state for complete() to wake this one.
    QCoro::Task<> sleep(std::chrono::milliseconds wait) {
        const CompletionSignal done;
        m_waiting.push_back({m_now + wait, done});
        co_await done;
    }
    // The clock moves before the deadlines are compared, and a deadline equal to the new time
    // counts as reached.
    void advance(std::chrono::milliseconds by) {
        m_now += by;
        for (auto& w : m_waiting)
            if (w.deadline <= m_now)
                w.done.complete();
    }
    // The returned function points at this object, which must outlive whatever holds it.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> sleeper() {
        return [this](std::chrono::milliseconds wait) { return sleep(wait); };
    }

private:
    struct Waiting {
        std::chrono::milliseconds deadline;
        CompletionSignal done;
    };
    std::chrono::milliseconds m_now{0};
    std::vector<Waiting> m_waiting;
};

class InMemoryGDriveSyncTransport : public GDriveSyncTransport {
public:
    static constexpr int kPageSize = 100;
    static constexpr int kManifestCap = 27;

    struct File {
        QString id;
        QString name;
        QString folderId;
        // A trashed file stays in files; live() is what hides it from listings and from lookups by
        // name.
        bool trashed = false;
        QByteArray bytes;
        Instant modifiedTime;
        QMap<QString, QString> properties;
    };

    std::vector<File> files;
    int pageRequests = 0;
    bool stallIndexListing = false;
    // Completing this lets a stalled listIndices() go on. Delta listings do not look at it.
    CompletionSignal stallRelease;
    Instant now = Instant::fromSeconds(1700000000);

    // Ids run id1, id2 and so on and are not reused after a delete. The returned reference points
    // into the vector, so the next plant() or an erase can invalidate it.
    File& plant(const QString& folderId, const QString& name, const QByteArray& bytes,
                QMap<QString, QString> properties = {}) {
        files.push_back({QStringLiteral("id%1").arg(++m_nextId), name, folderId, false, bytes, now,
                         std::move(properties)});
        return files.back();
    }
    // The pointers refer to elements of files and hold only until that vector changes.
    std::vector<const File*> live(const QString& folderId) const {
        std::vector<const File*> out;
        for (const File& f : files)
            if (f.folderId == folderId && !f.trashed)
                out.push_back(&f);
        return out;
    }

    QCoro::Task<std::vector<SyncIndexFile>> listIndices(QString folderId) override {
        // The stall comes before the files are gathered, so the answer shows the store as it is on
        // release and no pointer into files is held across the wait.
        if (stallIndexListing)
            co_await stallRelease;
        std::vector<SyncIndexFile> out;
        for (const File* f : pages(folderId, QStringLiteral(".tarvoidx")))
            if (f->name.toLower().endsWith(QStringLiteral(".tarvoidx")) && !f->id.isEmpty())
                out.push_back({f->name.chopped(9), f->bytes});
        co_return out;
    }

    QCoro::Task<std::vector<SyncFileMeta>> listDeltas(QString folderId) override {
        std::vector<const File*> found;
        for (const File* f : pages(folderId, QStringLiteral(".tarvodelta")))
            if (f->name.toLower().endsWith(QStringLiteral(".tarvodelta")))
                found.push_back(f);
        // files is in order of creation, so the sort is what gives callers an order by name.
        std::sort(found.begin(), found.end(), [](const File* a, const File* b) { return a->name < b->name; });
        std::vector<SyncFileMeta> out;
        for (const File* f : found)
            out.push_back(metaOf(*f));
        co_return out;
    }

    QCoro::Task<QByteArray> readDelta(std::optional<QString> remoteFileId, QString fileName,
                                      QString folderId) override {
        for (const File& f : files)
            if (remoteFileId ? f.id == *remoteFileId
                             : (f.name == fileName && f.folderId == folderId && !f.trashed))
                co_return f.bytes;
        throw GDriveSyncException(QStringLiteral("file_not_found"));
    }

    QCoro::Task<> writeDelta(QByteArray bytes, QString folderId, SyncFileMeta meta) override {
        QMap<QString, QString> props{
            {"deviceId", meta.deviceId}, {"sha256", meta.sha256}, {"exportedAt", meta.exportedAt.toIsoUtc()}};
        // A meta with 40 fingerprints keeps f0 to f26 and loses the rest without an error. Writing
        // the same name twice leaves two files with different ids.
        for (int i = 0; i < std::min<int>(kManifestCap, meta.fingerprints.size()); ++i)
            props.insert(QStringLiteral("f%1").arg(i), meta.fingerprints[i]);
        plant(folderId, meta.fileName, bytes, props);
        co_return;
    }

    QCoro::Task<> writeIndex(QByteArray bytes, QString fileName, QString folderId) override {
        for (File& f : files)
            if (f.name == fileName && f.folderId == folderId && !f.trashed) {
                f.bytes = bytes;
                f.modifiedTime = now;
                co_return;
            }
        plant(folderId, fileName, bytes);
    }

    QCoro::Task<> deleteAllSyncFiles(QString folderId) override {
        // Trashed files in the folder go as well; other folders are untouched.
        std::erase_if(files, [&](const File& f) { return f.folderId == folderId; });
        co_return;
    }
    // Erases one live match outright instead of trashing it. A second file of the same name stays,
    // and an unknown name is no error.
    QCoro::Task<> deleteDelta(QString fileName, QString folderId) override {
        const auto it = std::find_if(files.begin(), files.end(), [&](const File& f) {
            return f.name == fileName && f.folderId == folderId && !f.trashed;
        });
        if (it != files.end())
            files.erase(it);
        co_return;
    }

    QCoro::Task<QString> ensureSyncFolderId(std::optional<QString> storedFolderId) override {
        co_return storedFolderId.value_or(QStringLiteral("folder"));
    }

    static SyncFileMeta metaOf(const File& f) {
        SyncFileMeta m;
        m.fileName = f.name.isEmpty() ? QStringLiteral("unknown.tarvodelta") : f.name;
        // The device id is taken from the file name only when the property is absent; one that is
        // present but empty is kept as empty.
        m.deviceId = f.properties.value("deviceId", SyncDelta::deviceIdFromFileName(m.fileName));
        m.sha256 = f.properties.value("sha256");
        const auto exported = Instant::parseIso(f.properties.value("exportedAt"));
        // A missing or unreadable export time falls back to the time of the last change.
        m.exportedAt = exported ? *exported : f.modifiedTime;
        m.byteLength = f.bytes.size();
        m.remoteFileId = f.id;
        const QString fps = f.properties.value("fps");
        // The joined form wins when both are present. Otherwise reading stops at the first gap:
        // f0, f1 and f3 yield two fingerprints.
        if (!fps.isEmpty()) {
            m.fingerprints = fps.split(QLatin1Char(','));
        } else {
            for (int i = 0; i < 30; ++i) {
                const QString fp = f.properties.value(QStringLiteral("f%1").arg(i));
                if (fp.isEmpty())
                    break;
                m.fingerprints << fp;
            }
        }
        return m;
    }

private:
    // The folder's non-trashed files whose name contains `needle`, fetched
    // page by page as Drive hands them out.
    std::vector<const File*> pages(const QString& folderId, const QString& needle) {
        std::vector<const File*> matching;
        for (const File* f : live(folderId))
            if (f->name.contains(needle))
                matching.push_back(f);
        std::vector<const File*> out;
        // The start == 0 test lets an empty listing still cost one request. With 250 matches the
        // pages start at 0, 100 and 200, making three; with exactly 200 there are two.
        for (std::size_t start = 0; start == 0 || start < matching.size(); start += kPageSize) {
            ++pageRequests;
            for (std::size_t i = start; i < std::min(matching.size(), start + kPageSize); ++i)
                out.push_back(matching[i]);
            if (matching.empty())
                break;
        }
        return out;
    }

    int m_nextId = 0;
};

class InMemoryICloudSyncTransport : public ICloudSyncTransport {
public:
    static inline const QString kMarker = QStringLiteral("velkaris_sync_root");

    struct File {
        QByteArray bytes;
        Instant modified;
        int pendingReads = 0; // reads that find the download still pending
    };
    // Keyed by name, so names are unique and listings come out sorted. The marker is there from
    // the start, as if the folder had already been set up.
    std::map<QString, File> files{{kMarker, {}}};
    Instant now = Instant::fromSeconds(1700000000);
    int readAttempts = 0;

    QCoro::Task<std::vector<SyncIndexFile>> listIndices() override {
        // Names are collected first so that no map iterator is held while a read is awaited.
        QStringList names;
        for (const auto& entry : files)
            if (entry.first.toLower().endsWith(QStringLiteral(".tarvoidx")))
                names << entry.first;
        std::vector<SyncIndexFile> out;
        for (const QString& name : names) {
            // An index still pending after its attempts throws from here and fails the whole
            // listing, not just its own entry.
            QByteArray bytes = co_await readDelta(name);
            SyncIndexFile file;
            file.name = name.chopped(9);
            file.bytes = std::move(bytes);
            out.push_back(std::move(file));
        }
        co_return out;
    }
    QCoro::Task<std::vector<SyncFileMeta>> listDeltas() override {
        std::vector<SyncFileMeta> out;
        for (const auto& entry : files) {
            const QString& name = entry.first;
            const File& f = entry.second;
            if (name == kMarker || !name.toLower().endsWith(QStringLiteral(".tarvodelta")))
                continue;
            // The hash and fingerprints stay empty, as only the name, time and size are known
            // without reading the file.
            SyncFileMeta m;
            m.fileName = name;
            m.deviceId = SyncDelta::deviceIdFromFileName(name);
            m.exportedAt = f.modified;
            m.byteLength = f.bytes.size();
            out.push_back(m);
        }
        co_return out;
    }
    QCoro::Task<QByteArray> readDelta(QString fileName) override {
        // Attempts follow each other without a pause. With pendingReads at 2 the third returns the
        // bytes; at 7 the call throws and leaves 2 for the next call to use up.
        for (int attempt = 1; attempt <= 5; ++attempt) {
            ++readAttempts;
            const auto it = files.find(fileName);
            if (it == files.end())
                break;
            if (it->second.pendingReads > 0) {
                --it->second.pendingReads;
                continue;
            }
            // A copy: QCoro 0.8 moves out of a non-const lvalue given to
            // co_return, which would leave the stored file empty after its
            // first read (the peer's index then no longer decodes).
            QByteArray bytes = it->second.bytes;
            co_return bytes;
        }
        throw ICloudSyncException(QStringLiteral("icloud_file_pending"));
    }
    QCoro::Task<> writeDelta(QByteArray bytes, SyncFileMeta meta) override {
        // Replaces any earlier entry and is readable at once, with no pending reads. Of the meta
        // only the file name is kept.
        files[meta.fileName] = {bytes, now, 0};
        co_return;
    }
    QCoro::Task<> writeIndex(QByteArray bytes, QString fileName) override {
        files[fileName] = {bytes, now, 0};
        co_return;
    }
    QCoro::Task<> deleteDelta(QString fileName) override {
        files.erase(fileName);
        co_return;
    }
    QCoro::Task<> ensureSyncDirectory() override { co_return; }
    QCoro::Task<> deleteAllSyncFiles() override {
        files.clear();
        co_return;
    }
};

} // namespace velkaris::test
