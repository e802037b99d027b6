/*
 * Moves sync files between memory and one folder of an iCloud container through an abstract
 * document storage. Storage calls go through limited or limitedVoid, which turn a call that takes
 * too long into an exception. Listings merge two views of the container, the gathered items with
 * their metadata and the plain folder contents, because a file may appear in just one of them.
 * Reads retry with growing pauses and writes of deltas go through a local temporary file, with
 * local file work done off the calling thread. Names are checked before they become part of a
 * path.
 */
#include "features/sync/data/document_storage_icloud_sync_transport.h"

#include "core/debug/velkaris_log.h"
#include "core/tasks/completion_signal.h"
#include "core/tasks/off_thread.h"
#include "features/sync/data/icloud_sync_exception.h"
#include "features/sync/data/sync_file_limits.h"
#include "features/sync/data/sync_race.h"
#include "features/sync/data/transport_timeout_exception.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace velkaris {

namespace icloud_transport_detail {

const QString kLogTag = QStringLiteral("iCloud");
const QString kDeltaSuffix = QStringLiteral(".tarvodelta");
const QString kIndexSuffix = QStringLiteral(".tarvoidx");

QString folderPrefix() {
    return DocumentStorageICloudSyncTransport::kSyncFolder + QLatin1Char('/');
}

QString baseName(const QString& relativePath) {
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole name comes back.
    return relativePath.mid(relativePath.lastIndexOf(QLatin1Char('/')) + 1);
}

bool isPlainName(const QString& name) {
    // Slashes are not looked for here; both callers test for them separately.
    return !name.isEmpty() && !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") &&
           name != QLatin1String("..");
}

// A file directly in the sync folder. Files of folders inside it are not
// sync files: read by their base name they would address another file (or
// none). Only the base name is used from here on.
bool counts(const QString& relativePath, bool isDirectory) {
    if (isDirectory || !relativePath.startsWith(folderPrefix()))
        return false;
    // With S as the sync folder, "S/a.tarvodelta" leaves "a.tarvodelta" and counts, while
    // "S/sub/a.tarvodelta" leaves "sub/a.tarvodelta" and does not.
    const QString rest = relativePath.mid(folderPrefix().size());
    return !rest.contains(QLatin1Char('/')) && isPlainName(rest);
}

bool isDeltaName(const QString& name) {
    // The marker is ruled out by name whatever its ending, so it can never be listed as a delta.
    // The ending is matched without regard to case.
    return name != DocumentStorageICloudSyncTransport::kMarkerName && name.toLower().endsWith(kDeltaSuffix);
}

bool isIndexName(const QString& name) {
    return name.toLower().endsWith(kIndexSuffix);
}

// A bare name: nothing that reaches into another folder.
void requirePlainName(const QString& name) {
    if (name.contains(QLatin1Char('/')) || !isPlainName(name))
        throw std::invalid_argument("Invalid iCloud sync file name: " + name.toStdString());
}

Instant instantOf(const std::optional<QDateTime>& date) {
    return date && date->isValid() ? Instant::fromDateTime(*date) : Instant();
}

// A local file read whole: nothing while it is missing or empty, and
// nothing, marked too large, when it is longer than `cap`.
struct LocalRead {
    std::optional<QByteArray> bytes;
    bool tooLarge = false;
};

LocalRead readLocal(const QString& path, qint64 cap) {
    QFile file(path);
    // Tested before reading, so an oversized file is never loaded into memory. A file of exactly
    // `cap` bytes is still accepted, and a missing one has size 0 and falls through to the next
    // test.
    if (file.size() > cap)
        return {std::nullopt, true};
    if (!file.exists() || file.size() == 0 || !file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return {};
    return {std::move(bytes), false};
}

} // namespace icloud_transport_detail

namespace itd = icloud_transport_detail;

DocumentStorageICloudSyncTransport::DocumentStorageICloudSyncTransport(std::shared_ptr<ICloudDocumentStorage> storage,
                                                                       QString temporaryFolder,
                                                                       std::chrono::milliseconds callLimit,
                                                                       Sleep retryWait)
    : m_storage(std::move(storage)), m_temporaryFolder(std::move(temporaryFolder)), m_callLimit(callLimit),
      m_retryWait(std::move(retryWait)) {}

QString DocumentStorageICloudSyncTransport::cloudPath(const QString& fileName) {
    return kSyncFolder + QLatin1Char('/') + fileName;
}

// Races the call against the time limit; an empty result means the limit came first. The limit
// applies to each storage call separately, so a method that makes several calls can take several
// times as long.
template <class T> QCoro::Task<T> DocumentStorageICloudSyncTransport::limited(QCoro::Task<T> call) {
    CompletionSignal stop;
    QCoro::Task<> limit = SyncRace::timeLimit(m_callLimit, stop, {});
    std::optional<T> value = co_await SyncRace::firstOf<T>(std::move(call), std::move(limit));
    // Tells the time limit that the race is decided, so it need not run its full length after a
    // quick call.
    stop.complete();
    if (!value) {
        VelkarisLog::w(itd::kLogTag, QStringLiteral("A call to the document storage timed out"));
        throw TransportTimeoutException(QStringLiteral("icloud_call"));
    }
    co_return std::move(*value);
}

QCoro::Task<> DocumentStorageICloudSyncTransport::limitedVoid(QCoro::Task<> call) {
    // The race tells a finished call from a timeout by whether a value came back, so a call
    // without a result is wrapped to yield true.
    auto flagged = [](QCoro::Task<> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    co_await limited<bool>(flagged(std::move(call)));
}

QCoro::Task<> DocumentStorageICloudSyncTransport::wait(std::chrono::milliseconds delay) {
    // A wait function given to the constructor replaces the real timer, which needs a running
    // event loop to fire.
    if (m_retryWait) {
        co_await m_retryWait(delay);
        co_return;
    }
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
}

// The gathered items come first because they carry date and size. The folder listing then adds
// only names not seen yet, so it never overwrites known metadata with an entry that has none.
QCoro::Task<std::vector<SyncFileMeta>> DocumentStorageICloudSyncTransport::listDeltas() {
    const std::vector<ICloudGatheredItem> gathered = co_await limited(m_storage->gather(kContainerId));
    QHash<QString, SyncFileMeta> byName;
    for (const ICloudGatheredItem& item : gathered) {
        const QString name = itd::baseName(item.relativePath);
        if (!itd::counts(item.relativePath, item.isDirectory) || !itd::isDeltaName(name))
            continue;
        SyncFileMeta meta;
        meta.fileName = name;
        meta.deviceId = deviceIdFromFileName(name);
        // The creation date stands in only when there is no change date at all; with neither, the
        // time is a default Instant.
        meta.exportedAt = item.contentChangeDate ? itd::instantOf(item.contentChangeDate)
                                                 : itd::instantOf(item.creationDate);
        meta.byteLength = item.sizeBytes.value_or(0);
        byName.insert(name, meta);
    }
    const std::vector<ICloudListedItem> listed = co_await limited(m_storage->listContents(kContainerId, kSyncFolder));
    for (const ICloudListedItem& item : listed) {
        const QString name = itd::baseName(item.relativePath);
        if (!itd::counts(item.relativePath, item.isDirectory) || !itd::isDeltaName(name) || byName.contains(name))
            continue;
        // Present, but its metadata has not arrived on this device yet.
        SyncFileMeta meta;
        // Date and length keep their defaults, so a caller cannot take them as facts about the
        // file.
        meta.fileName = name;
        meta.deviceId = deviceIdFromFileName(name);
        byName.insert(name, meta);
    }
    // Iterating a QHash yields its values in no fixed order, hence the sort by file name, which
    // makes the result repeatable.
    std::vector<SyncFileMeta> out(byName.begin(), byName.end());
    std::sort(out.begin(), out.end(),
              [](const SyncFileMeta& a, const SyncFileMeta& b) { return a.fileName < b.fileName; });
    co_return out;
}

QCoro::Task<std::vector<SyncIndexFile>> DocumentStorageICloudSyncTransport::listIndices() {
    const std::vector<ICloudGatheredItem> gathered = co_await limited(m_storage->gather(kContainerId));
    QStringList names;
    QSet<QString> seen;
    for (const ICloudGatheredItem& item : gathered) {
        const QString name = itd::baseName(item.relativePath);
        // `seen` spans both listings, so a file reported by both is read once. The names keep the
        // order in which they were first met.
        if (itd::counts(item.relativePath, item.isDirectory) && itd::isIndexName(name) && !seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    const std::vector<ICloudListedItem> listed = co_await limited(m_storage->listContents(kContainerId, kSyncFolder));
    for (const ICloudListedItem& item : listed) {
        const QString name = itd::baseName(item.relativePath);
        if (itd::counts(item.relativePath, item.isDirectory) && itd::isIndexName(name) && !seen.contains(name)) {
            seen.insert(name);
            names << name;
        }
    }
    std::vector<SyncIndexFile> out;
    for (const QString& name : names) {
        // A read that finally fails throws out of here and ends the whole listing, so the caller
        // gets either all the indexes or an exception.
        QByteArray bytes = co_await readCloudBytes(cloudPath(name), SyncFileLimits::maxIndexFileBytes);
        // The ending is cut by length, not by text, so other spellings work too: "dev1.TARVOIDX"
        // has 13 characters, the ending 9, which leaves "dev1".
        out.push_back({name.left(name.size() - itd::kIndexSuffix.size()), std::move(bytes)});
    }
    co_return out;
}

// Each attempt first reads the document in place and, if that fails or gives nothing, downloads it
// to a temporary file. It returns the first non-empty content within `cap`. Otherwise it throws
// "file_too_large" at once for oversized content, or "icloud_file_pending" when the attempts are
// used up; empty content therefore counts as not yet arrived.
QCoro::Task<QByteArray> DocumentStorageICloudSyncTransport::readCloudBytes(QString relativePath, qint64 cap) {
    const QString name = itd::baseName(relativePath);
    // The name also becomes part of the local path below, so it must not lead out of the temporary
    // folder.
    itd::requirePlainName(name);
    const QString local = QDir(m_temporaryFolder).filePath(QStringLiteral("icloud-read-") + name);
    const auto dropLocal = [local] {
        // The path is captured by value because the work runs on another thread.
        auto work = [local] { QFile::remove(local); };
        return runOffThread(std::move(work));
    };
    // Content too large for a sync file will not shrink by waiting.
    bool tooLarge = false;
    for (int attempt = 1; attempt <= kReadAttempts; ++attempt) {
        try {
            const std::optional<QByteArray> inPlace =
                co_await limited(m_storage->readInPlace(kContainerId, relativePath));
            tooLarge = inPlace && inPlace->size() > cap;
            if (tooLarge)
                break;
            if (inPlace && !inPlace->isEmpty()) {
                // An earlier attempt may have left a partial download behind, even though this
                // read did not need one.
                co_await dropLocal();
                co_return *inPlace;
            }
        } catch (const std::exception& e) {
            VelkarisLog::d(itd::kLogTag, QStringLiteral("read in place of %1 failed: %2")
                                             .arg(name, QString::fromUtf8(e.what())));
        }
        try {
            co_await limitedVoid(m_storage->download(kContainerId, relativePath, local));
            auto reading = [local, cap] { return itd::readLocal(local, cap); };
            itd::LocalRead downloaded = co_await runOffThread(std::move(reading));
            if (downloaded.bytes) {
                co_await dropLocal();
                co_return *std::move(downloaded.bytes);
            }
            tooLarge = downloaded.tooLarge;
            if (tooLarge)
                break;
        } catch (const std::exception& e) {
            VelkarisLog::d(itd::kLogTag, QStringLiteral("download of %1 failed: %2")
                                             .arg(name, QString::fromUtf8(e.what())));
        }
        // The pause grows with the attempt, one step after the first and two after the second, and
        // is left out after the last because nothing follows it. It stands outside the catch
        // blocks, where C++ does not allow co_await.
        if (attempt < kReadAttempts)
            co_await wait(kReadBackoffStep * attempt);
    }
    co_await dropLocal();
    if (tooLarge) {
        VelkarisLog::w(itd::kLogTag, QStringLiteral("%1 is larger than a sync file can be").arg(name));
        throw ICloudSyncException(QStringLiteral("file_too_large"));
    }
    VelkarisLog::w(itd::kLogTag, QStringLiteral("%1 is still not downloaded after %2 attempts")
                                     .arg(name)
                                     .arg(kReadAttempts));
    throw ICloudSyncException(QStringLiteral("icloud_file_pending"));
}

QCoro::Task<QByteArray> DocumentStorageICloudSyncTransport::readDelta(QString fileName) {
    // Checked on the full name here, since readCloudBytes looks only at the part after the last
    // slash and would accept "x/y.tarvodelta" as "y.tarvodelta".
    itd::requirePlainName(fileName);
    QByteArray bytes = co_await readCloudBytes(cloudPath(fileName), SyncFileLimits::maxDeltaFileBytes);
    co_return bytes;
}

QCoro::Task<> DocumentStorageICloudSyncTransport::writeDelta(QByteArray bytes, SyncFileMeta meta) {
    itd::requirePlainName(meta.fileName);
    const QString local = QDir(m_temporaryFolder).filePath(QStringLiteral("icloud-write-") + meta.fileName);
    // co_await is not allowed inside a catch block, so the exception is kept here, the temporary
    // file is removed, and only then is it thrown on. The local copy goes away after success and
    // failure alike.
    std::exception_ptr failure;
    try {
        auto writing = [local, bytes = std::move(bytes)] {
            QDir().mkpath(QFileInfo(local).absolutePath());
            // QSaveFile puts the content under its final name only on commit, so a short write or
            // a full disk leaves no partial file there, and the exception keeps the upload from
            // starting.
            QSaveFile file(local);
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
                throw ICloudStorageException("Cannot write " + local.toStdString());
        };
        co_await runOffThread(std::move(writing));
        co_await limitedVoid(m_storage->upload(kContainerId, cloudPath(meta.fileName), local));
    } catch (...) {
        failure = std::current_exception();
    }
    auto removing = [local] { QFile::remove(local); };
    co_await runOffThread(std::move(removing));
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> DocumentStorageICloudSyncTransport::writeIndex(QByteArray bytes, QString fileName) {
    itd::requirePlainName(fileName);
    // Unlike a delta, an index goes straight to the storage without a local copy, so there is
    // nothing to clean up if it fails.
    co_await limitedVoid(m_storage->writeInPlace(kContainerId, cloudPath(fileName), std::move(bytes)));
}

QCoro::Task<> DocumentStorageICloudSyncTransport::deleteDelta(QString fileName) {
    itd::requirePlainName(fileName);
    const QString path = cloudPath(fileName);
    // Asking first makes deleting an absent file a quiet success, so a repeated delete does no
    // harm.
    if (co_await limited(m_storage->documentExists(kContainerId, path)))
        co_await limitedVoid(m_storage->remove(kContainerId, path));
}

QCoro::Task<> DocumentStorageICloudSyncTransport::ensureSyncDirectory() {
    // Tested first because the marker calls below need the container. An empty path is treated
    // like a missing one.
    const std::optional<QString> container = co_await limited(m_storage->containerPath(kContainerId));
    if (!container || container->isEmpty())
        throw ICloudSyncException(QStringLiteral("container_unavailable"));
    const QString marker = cloudPath(kMarkerName);
    // An existing marker is left as it is, so calling this before every sync run writes nothing
    // new.
    if (!co_await limited(m_storage->documentExists(kContainerId, marker)))
        co_await limitedVoid(m_storage->writeInPlace(kContainerId, marker, QByteArrayLiteral("ok")));
}

QCoro::Task<> DocumentStorageICloudSyncTransport::deleteAllSyncFiles() {
    QStringList paths;
    const std::vector<ICloudGatheredItem> gathered = co_await limited(m_storage->gather(kContainerId));
    const auto collect = [&paths](const QString& relativePath, bool isDirectory) {
        // No ending is checked, so indexes and the marker are collected as well as deltas;
        // ensureSyncDirectory writes the marker again when it next runs. Files in deeper folders
        // stay.
        if (!itd::counts(relativePath, isDirectory))
            return;
        const QString path = cloudPath(itd::baseName(relativePath));
        if (!paths.contains(path))
            paths << path;
    };
    for (const ICloudGatheredItem& item : gathered)
        collect(item.relativePath, item.isDirectory);
    const std::vector<ICloudListedItem> listed = co_await limited(m_storage->listContents(kContainerId, kSyncFolder));
    for (const ICloudListedItem& item : listed)
        collect(item.relativePath, item.isDirectory);
    for (const QString& path : paths) {
        // One file that cannot be removed does not stop the rest: the error is logged and the loop
        // goes on, so a normal return does not prove that the folder is empty. Errors from the two
        // listings above do reach the caller, before anything is deleted.
        try {
            co_await limitedVoid(m_storage->remove(kContainerId, path));
        } catch (const std::exception& e) {
            VelkarisLog::d(itd::kLogTag, QStringLiteral("delete of %1 failed: %2").arg(path, QString::fromUtf8(e.what())));
        }
    }
}

} // namespace velkaris
