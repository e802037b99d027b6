/*
 * Turns the user's collection into an encrypted backup file and such a file back into a bundle
 * that can be merged. Export runs collect, count, JSON, encrypt and write, in that order, and both
 * export methods share all steps up to the encrypted bytes. Import runs the other way: read,
 * decrypt, parse, then merge. Each step is awaited before the next begins, and large values are
 * moved from step to step, so a value must be used before it is handed on. An exception ends the
 * chain, which means a failed build writes no file.
 */
#include "features/backup/data/backup_service.h"

#include "core/tasks/off_thread.h"
#include "core/backup/tarvo_file_codec.h"
#include "features/backup/domain/backup_export_exception.h"
#include "features/backup/domain/backup_import_exception.h"
#include "shared/utils/json_fields.h"
#include "shared/utils/json_format_exception.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QtConcurrent>

#include <exception>
#include <stdexcept>

namespace velkaris {

namespace backup_service_detail {

// Each check guards the next: invalid bytes never reach the parser, and the format lookup needs an
// object. A missing, non-text or different format raises the import exception, while the two
// earlier checks raise a JSON format error.
BackupBundle bundleFromPayload(const QByteArray& payload) {
    if (!QByteArrayView(payload).isValidUtf8())
        throw JsonFormatException("the backup's content is not UTF-8 text");
    const nlohmann::ordered_json json = JsonFields::parse(payload);
    if (!json.is_object())
        throw JsonFormatException("the backup's content is not a JSON object");
    const auto* format = JsonFields::find(json, "format");
    const QString expected = QString::fromUtf16(BackupBundle::formatName);
    // get_ref throws on a value that is not text, so the string check has to stand before it in
    // this chain.
    if (!format || !format->is_string() ||
        QString::fromStdString(format->get_ref<const std::string&>()) != expected) {
        throw BackupImportException(BackupImportException::kInvalidFormat);
    }
    return BackupBundle::fromJson(json);
}

QByteArray readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()).toStdString());
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so the bytes alone cannot show a failed
    // read. Without this check a cut-off file would be passed on as complete.
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return bytes;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    // A short write skips commit. The QSaveFile then discards its temporary file when it is
    // destroyed, and a file already at the path stays as it was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
    return true;
}

void report(const BackupService::ProgressCallback& onProgress, const BackupProgress& progress) {
    // Calling an empty std::function throws, so this test is what lets callers pass no callback.
    if (onProgress)
        onProgress(progress);
}

} // namespace backup_service_detail

BackupService::BackupService(std::shared_ptr<SyncMergeService> merge, std::shared_ptr<FileDialogs> dialogs)
    : m_merge(std::move(merge)), m_dialogs(std::move(dialogs)) {}

QCoro::Task<BackupBundle> BackupService::collectBundle(bool includeTrashedEntries) {
    auto collecting = m_merge->collectFullBundle(includeTrashedEntries);
    BackupBundle bundle = co_await std::move(collecting);
    co_return bundle;
}

QCoro::Task<QByteArray> BackupService::buildEncryptedFile(BackupBundle bundle, QString password) {
    using namespace backup_service_detail;
    auto toJson = [bundle = std::move(bundle)] {
        // The attachments' base64 alone can exceed what a backup file holds:
        // refused before the JSON text doubles the memory they take.
        std::uint64_t attachmentBytes = 0;
        // An attachment without data adds 0: sizes of 400, none and 300 give 700. The sum leaves
        // out the rest of the bundle, so it is not the full size of the payload.
        for (const BackupAttachment& a : bundle.attachments)
            attachmentBytes += a.dataBase64 ? std::uint64_t(a.dataBase64->size()) : 0;
        TarvoFileCodec::requireWritablePayload(attachmentBytes);
        return bundle.toJson();
    };
    auto encoding = runOffThread(std::move(toJson));
    QByteArray payload = co_await std::move(encoding);
    auto sealing = TarvoFileCodec::encode(std::move(payload), std::move(password));
    QByteArray file = co_await std::move(sealing);
    co_return file;
}

QCoro::Task<QByteArray> BackupService::collectAndEncrypt(bool includeTrashedEntries,
                                                         ProgressCallback onProgress, QString password) {
    using namespace backup_service_detail;
    report(onProgress, BackupProgress::collecting());
    auto collecting = collectBundle(includeTrashedEntries);
    BackupBundle collected = co_await std::move(collecting);
    // Counting walks every entry and tag link: a worker does it and hands the
    // bundle back with the answer.
    auto count = [bundle = std::move(collected)]() mutable {
        // The flag is worked out before the bundle moves into the pair, since a moved-from bundle
        // could no longer be counted. The lambda is mutable because a captured value is const
        // otherwise, and the move would become a copy.
        const bool empty = BackupEntryCounts::fromBundle(bundle).total() == 0;
        return std::make_pair(empty, std::move(bundle));
    };
    auto counting = runOffThread(std::move(count));
    auto [empty, bundle] = co_await std::move(counting);
    // Nothing the user wrote: the hidden topics entry alone is no backup.
    if (empty)
        throw BackupExportException(BackupExportException::kEmpty);
    // The number of entries has to be read here, before the next line moves the bundle away.
    report(onProgress, BackupProgress::encrypting(int(bundle.entries.size())));
    auto encrypting = buildEncryptedFile(std::move(bundle), std::move(password));
    QByteArray file = co_await std::move(encrypting);
    co_return file;
}

QCoro::Task<std::optional<QString>> BackupService::exportToFile(QString suggestedName,
                                                                bool includeTrashedEntries,
                                                                std::optional<QString> initialDirectory,
                                                                ProgressCallback onProgress, QString password,
                                                                QWidget* dialogParent) {
    using namespace backup_service_detail;
    // The callback is copied, not moved, because the writing report below needs it again.
    auto building = collectAndEncrypt(includeTrashedEntries, onProgress, std::move(password));
    QByteArray file = co_await std::move(building);
    report(onProgress, BackupProgress::writing());
    const QString title = QCoreApplication::translate("BackupService", "Save backup");
    const QStringList extensions{kFileExtension};
    // The dialog opens once the encrypted bytes are complete in memory, so a failed build never
    // asks for a place to save. This service and dialogParent must still exist by then, as both
    // are used after the first wait.
    auto asking =
        m_dialogs->saveFileLocation(dialogParent, title, suggestedName, initialDirectory, extensions);
    const std::optional<QString> chosen = co_await std::move(asking);
    // An empty path counts as cancelled: the finished bytes are dropped and nothing is written.
    if (!chosen || chosen->isEmpty())
        co_return std::nullopt;
    auto writing = writeFileAtomically(*chosen, std::move(file));
    co_await std::move(writing);
    co_return *chosen;
}

QCoro::Task<QString> BackupService::exportToPath(QString directory, QString fileName,
                                                 bool includeTrashedEntries, ProgressCallback onProgress,
                                                 QString password) {
    using namespace backup_service_detail;
    auto building = collectAndEncrypt(includeTrashedEntries, onProgress, std::move(password));
    QByteArray file = co_await std::move(building);
    report(onProgress, BackupProgress::writing());
    // mkpath also succeeds when the folder already exists. It runs after collecting and
    // encrypting, so an export that fails as empty leaves no new folder behind.
    if (!QDir().mkpath(directory))
        throw std::runtime_error(QStringLiteral("Cannot create the folder %1").arg(directory).toStdString());
    const QString path = QDir(directory).filePath(fileName);
    auto writing = writeFileAtomically(path, std::move(file));
    co_await std::move(writing);
    co_return path;
}

QCoro::Task<> BackupService::writeFileAtomically(QString path, QByteArray bytes) {
    using namespace backup_service_detail;
    // The lambda holds its own path and bytes, so the worker needs nothing from this coroutine's
    // frame while it writes.
    auto write = [path, bytes = std::move(bytes)] { return writeWholeFile(path, bytes); };
    auto writing = runOffThread(std::move(write));
    co_await std::move(writing);
}

QCoro::Task<BackupBundle> BackupService::decodeFile(QByteArray bytes, QString password) {
    using namespace backup_service_detail;
    // Only the decrypted payload is JSON, so opening comes first and a wrong password ends here,
    // before any parsing.
    auto opening = TarvoFileCodec::decode(std::move(bytes), std::move(password));
    QByteArray payload = co_await std::move(opening);
    auto read = [payload = std::move(payload)] { return bundleFromPayload(payload); };
    auto reading = runOffThread(std::move(read));
    BackupBundle bundle = co_await std::move(reading);
    co_return bundle;
}

QCoro::Task<std::optional<BackupImportPreview>> BackupService::pickImportPreview(QString password,
                                                                                 QWidget* dialogParent) {
    using namespace backup_service_detail;
    const QString title = QCoreApplication::translate("BackupService", "Open backup");
    const QStringList extensions{kFileExtension};
    auto asking = m_dialogs->openFile(dialogParent, title, extensions);
    std::optional<PickedFile> picked = co_await std::move(asking);
    if (!picked)
        co_return std::nullopt;
    std::optional<QString> path;
    QByteArray bytes;
    // A path wins over bytes when the dialog gives one. Otherwise the picked bytes are used and
    // the preview's path stays none; both branches then share the decoding below.
    if (picked->path && !picked->path->isEmpty()) {
        path = picked->path;
        const QString source = *path;
        auto read = [source] { return readWholeFile(source); };
        auto reading = runOffThread(std::move(read));
        bytes = co_await std::move(reading);
    } else {
        bytes = std::move(picked->bytes);
    }
    auto decoding = decodeFile(std::move(bytes), std::move(password));
    BackupBundle bundle = co_await std::move(decoding);
    co_return BackupImportPreview{std::move(bundle), path, picked->name};
}

QCoro::Task<BackupImportPreview> BackupService::loadImportPreviewFromPath(QString password, QString path) {
    using namespace backup_service_detail;
    auto read = [path] { return readWholeFile(path); };
    auto reading = runOffThread(std::move(read));
    QByteArray bytes = co_await std::move(reading);
    auto decoding = decodeFile(std::move(bytes), std::move(password));
    BackupBundle bundle = co_await std::move(decoding);
    // The name is the last part of the path, so /a/b.tarvo gives b.tarvo. A dialog pick brings its
    // own name instead.
    co_return BackupImportPreview{std::move(bundle), path, QFileInfo(path).fileName()};
}

QCoro::Task<BackupImportResult> BackupService::importPreview(BackupImportPreview preview,
                                                             ImportProgressCallback onProgress) {
    // Only the bundle goes on to the import; the preview's path and name play no part in it.
    auto importing = importBundle(std::move(preview.bundle), std::move(onProgress));
    const BackupImportResult result = co_await std::move(importing);
    co_return result;
}

QCoro::Task<BackupImportResult> BackupService::importBundle(BackupBundle bundle,
                                                            ImportProgressCallback onProgress) {
    // Taken before the bundle is moved into the merge, and kept by the forwarding callback for the
    // whole run.
    const int entryCount = int(bundle.entries.size());
    // With 120 entries the first report is 0 of 120 in the entries phase, made before the merge is
    // started.
    if (onProgress)
        onProgress(BackupImportProgress::merging(entryCount, MergeBundlePhase::entries, 0, entryCount));
    SyncMergeService::ProgressCallback forward;
    if (onProgress) {
        // entryCount stays fixed while phase, done and total come from the merge: with 120
        // entries, step 5 of 30 is reported as 120, that phase, 5, 30. Without a callback from the
        // caller, forward stays empty.
        forward = [onProgress, entryCount](const MergeBundleProgress& p) {
            onProgress(BackupImportProgress::merging(entryCount, p.phase, p.done, p.total));
        };
    }
    auto merging = m_merge->mergeBundle(std::move(bundle), MergePolicy::backupImport, forward);
    const BackupImportResult result = co_await std::move(merging);
    co_return result;
}

QCoro::Task<BackupEntryCounts> BackupService::countEntryCounts(bool includeTrashedEntries) {
    auto counting = m_merge->countEntryCounts(includeTrashedEntries);
    const BackupEntryCounts counts = co_await std::move(counting);
    co_return counts;
}

} // namespace velkaris
