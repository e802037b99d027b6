/*
 * Re-encodes the stored pictures to save space and builds the list of entries that have pictures.
 * The run works file by file, not row by row: it groups the rows by path, reads each file on a
 * worker, optimizes it, stores the result, points the rows at it and then removes the old file.
 * Most troubles with a single file are logged and counted, and the run goes on; a file that exists
 * but cannot be read ends it. The preview only reads: it groups the same rows by root entry and
 * counts pictures, files and rows for each.
 */
#include "features/capture/data/image_attachment_maintenance_service.h"

#include "core/debug/secret_redaction.h"
#include "core/debug/velkaris_log.h"
#include "core/tasks/off_thread.h"
#include "core/tasks/progress_heartbeat.h"
#include "core/tasks/ui_yield.h"
#include "core/entry/attachment_dedupe.h"
#include "shared/utils/markdown_escapes.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace velkaris {

namespace {

QString tag() { return QString::fromLatin1(ImageAttachmentMaintenanceService::kLogTag); }

// A stored picture as the run finds it on disk.
struct StoredPicture {
    // Stays false for an empty path or a missing file; the caller then counts a failure and uses
    // no other field.
    bool exists = false;
    qint64 size = 0;
    QByteArray bytes;
    bool alreadyOptimal = false;
};

// Reads and decodes on a worker; a file that exists but cannot be read fails
// the run, with a text that says which of the library's pictures it was.
StoredPicture readStoredPicture(const QString& path, const QString& mimeType, const QString& name) {
    StoredPicture picture;
    if (path.isEmpty()) return picture; // a stored name that names no file of the folder
    const QFileInfo info(path);
    if (!info.exists()) return picture;
    QFile file(path);
    // Builds the exception when called, so that it picks up the file's error text of that moment.
    const auto unreadable = [&] {
        return AttachmentStorageException(
            QCoreApplication::translate("ImageAttachmentMaintenanceService", "Could not read %1 (%2): %3")
                .arg(name, info.fileName(), file.errorString())
                .toStdString());
    };
    if (!file.open(QIODevice::ReadOnly)) throw unreadable();
    picture.bytes = file.readAll();
    // readAll() can return the bytes read before an error, so an incomplete picture is recognised
    // only by the error state. Without this check it could be encoded and replace the whole
    // original.
    if (file.error() != QFileDevice::NoError) throw unreadable();
    picture.exists = true;
    picture.size = info.size();
    // An animation stays as it came (the encoder would keep its first frame
    // only), so it counts as kept, not as a failure on every run.
    picture.alreadyOptimal = ImageAttachmentOptimizer::isAlreadyOptimal(picture.bytes, mimeType) ||
                             ImageAttachmentOptimizer::isAnimated(picture.bytes);
    return picture;
}

// The first trim drops leading blank lines, the second the spaces before the line break: "\n\n
// Title \nmore" gives "Title". Empty content gives an empty string.
QString firstLineOf(const QString& content) {
    static const QRegularExpression lineBreak(QStringLiteral("\r?\n"));
    return MarkdownEscapes::unescape(content.trimmed().split(lineBreak).value(0)).trimmed();
}

} // namespace

ImageAttachmentMaintenanceService::ImageAttachmentMaintenanceService(std::shared_ptr<EntriesRepository> store,
                                                                     std::shared_ptr<AttachmentStorage> storage,
                                                                     ImageAttachmentOptimizer optimizer)
    : m_store(std::move(store)), m_storage(std::move(storage)), m_optimizer(optimizer) {}

QCoro::Task<ImageMaintenanceResult> ImageAttachmentMaintenanceService::optimizeAllImages(
    std::function<void(ImageMaintenanceProgress)> onProgress) {
    // Re-encoding one large picture can take longer than the run screen may
    // go without word from the job: the count of files done so far is
    // repeated while a file is worked on.
    ProgressHeartbeat progress([&onProgress](int done, int total) {
        if (onProgress) onProgress(ImageMaintenanceProgress{done, total});
    });

    QCoro::Task<std::vector<Attachment>> reading = m_store->listAllImageAttachments();
    const std::vector<Attachment> rows = co_await reading;

    // A file that several rows share is handled once; its first row stands for it.
    QHash<QString, const Attachment*> firstRow;
    // Used for the log texts only; the file itself is processed once however many rows name it.
    QHash<QString, int> rowCount;
    // A set, because an entry with several pictures has several rows but counts as one scanned
    // entry.
    QSet<std::int64_t> entries;
    for (const Attachment& row : rows) {
        if (!firstRow.contains(row.relativePath)) firstRow.insert(row.relativePath, &row);
        rowCount[row.relativePath] += 1;
        entries.insert(row.entryId);
    }
    QStringList paths = firstRow.keys();
    // The order of QHash keys is arbitrary and can differ between runs; sorting makes the order of
    // work and of the log lines repeatable.
    std::sort(paths.begin(), paths.end());

    ImageMaintenanceResult result;
    result.entriesScanned = int(entries.size());
    result.imageRows = int(rows.size());
    result.imageFilesScanned = int(paths.size());
    const int total = int(paths.size());
    // Reported before the first file, so the total is known from the start, also when it is 0.
    progress.report(0, total);

    for (int i = 0; i < total; ++i) {
        // True for i = 0 as well, so the interface gets a turn before the first file.
        if (i % kYieldEvery == 0) {
            QCoro::Task<> yielding = yieldToUi(UiYieldPriority::background);
            co_await yielding;
        }
        const QString& path = paths.at(i);
        // Points into rows, which stays unchanged until the end of the run; changing that vector
        // would leave the pointers in firstRow dangling.
        const Attachment& first = *firstRow.value(path);
        const QString rowsText = QString::number(rowCount.value(path)) + QStringLiteral(" row(s)");

        // The path is resolved here, before the worker starts, and the closure holds its own
        // copies of all three values.
        auto read = [file = m_storage->resolve(path), mime = first.mimeType, name = first.fileName] {
            return readStoredPicture(file, mime, name);
        };
        QCoro::Task<StoredPicture> loading = runOffThreadInBackground(std::move(read));
        const StoredPicture picture = co_await loading;
        // From here each file adds one to exactly one of the failed, already optimal and updated
        // counts, so at the end of a complete run the three add up to the number of files scanned.
        if (!picture.exists) {
            VelkarisLog::w(tag(), QStringLiteral("Missing image file ") + path + QStringLiteral(" (") + rowsText +
                                      QStringLiteral(")"));
            result.filesFailed += 1;
        } else if (picture.alreadyOptimal) {
            result.filesAlreadyOptimal += 1;
        } else {
            QCoro::Task<std::optional<OptimizedImage>> optimizing =
                m_optimizer.optimizeBytes(picture.bytes, ImageAttachmentOptimizer::Priority::background);
            std::optional<OptimizedImage> optimized = co_await optimizing;
            if (!optimized) {
                VelkarisLog::w(tag(), QStringLiteral("Could not optimize ") + path + QStringLiteral(" (") +
                                          first.mimeType + QStringLiteral(", ") + QString::number(picture.size) +
                                          QStringLiteral(" bytes, ") + rowsText + QStringLiteral(")"));
                result.filesFailed += 1;
            } else {
                // Catches what storing, repointing or deleting throws, so one bad file does not
                // stop the remaining ones.
                try {
                    // The order matters: the new file is written first, then the rows are moved to
                    // it, and the old file goes last. If writing or repointing fails, the old file
                    // is still there for the rows that name it.
                    QCoro::Task<StoredFile> writing =
                        m_storage->replaceOptimizedImage(std::move(*optimized), first.fileName);
                    const StoredFile stored = co_await writing;
                    // Updates by old path, not by row id, so that all rows sharing the file move
                    // together; a row left behind would name a file that is deleted next.
                    QCoro::Task<int> repointing = m_store->updateAllAttachmentFileMetaForRelativePath(
                        stored.fileName, stored.mimeType, path, stored.relativePath, stored.sizeBytes);
                    co_await repointing;
                    // When the result was stored under the same path, deleting it would remove the
                    // new picture.
                    if (stored.relativePath != path) {
                        QCoro::Task<> deleting = m_storage->deleteFile(path);
                        co_await deleting;
                    }
                    result.filesUpdated += 1;
                    // Both sums cover updated files only, each file once even if many rows share
                    // it, so their difference is the space gained by the replacements.
                    result.bytesBefore += picture.size;
                    result.bytesAfter += stored.sizeBytes;
                } catch (...) {
                    const std::exception_ptr error = std::current_exception();
                    VelkarisLog::w(tag(),
                                   QStringLiteral("Failed to optimize ") + path + QStringLiteral(" (") + rowsText +
                                       QStringLiteral("): ") + errorText(error),
                                   error);
                    result.filesFailed += 1;
                }
            }
        }
        // Reached after failures too, so the count always arrives at the total.
        progress.report(i + 1, total);
    }
    progress.stop();
    co_return result;
}

// Joins three reads: the picture rows, the map from entry to root, and the display entries.
// Without any picture rows it returns before the other two.
QCoro::Task<ImageMaintenancePreviewTotals> ImageAttachmentMaintenanceService::listEntryPreviews() {
    QCoro::Task<std::vector<Attachment>> reading = m_store->listAllImageAttachments();
    const std::vector<Attachment> rows = co_await reading;
    if (rows.empty()) co_return ImageMaintenancePreviewTotals{};

    QCoro::Task<QHash<std::int64_t, std::int64_t>> mapping = m_store->entryIdToRootIdMap();
    const QHash<std::int64_t, std::int64_t> rootOf = co_await mapping;

    // Rows grouped under their root, roots in order of first appearance.
    std::vector<std::int64_t> roots;
    QHash<std::int64_t, std::vector<const Attachment*>> byRoot;
    for (const Attachment& row : rows) {
        // An entry missing from the map is its own root. If 8 maps to 5 and 5 is not in the map,
        // the rows of both land in the group of 5.
        const std::int64_t root = rootOf.value(row.entryId, row.entryId);
        auto it = byRoot.find(root);
        if (it == byRoot.end()) {
            roots.push_back(root);
            it = byRoot.insert(root, std::vector<const Attachment*>{});
        }
        it->push_back(&row);
    }

    // Display rows: each root overlaid by its newest revision.
    QCoro::Task<EntryList> displaying = m_store->getAllEntriesWithTags();
    const EntryList display = co_await displaying;
    QHash<std::int64_t, const EntryWithTags*> displayOf;
    // Keeps pointers into display, which therefore has to outlive this map and stay unchanged.
    for (const EntryWithTags& row : display) displayOf.insert(row.entry.id, &row);

    std::vector<ImageMaintenanceEntryPreview> previews;
    for (const std::int64_t root : roots) {
        const EntryWithTags* shown = displayOf.value(root, nullptr);
        if (!shown) continue; // revisions whose root is gone
        QSet<QString> pictures;
        QSet<QString> files;
        for (const Attachment* row : byRoot.value(root)) {
            // Counts by a key made from the file name, while the next line counts distinct paths.
            // Three rows with the paths p1, p1 and p2 give 2 stored files and 3 attachment rows.
            pictures.insert(AttachmentDedupe::logicalImageKey(row->fileName));
            files.insert(row->relativePath);
        }
        ImageMaintenanceEntryPreview preview;
        preview.rootEntryId = root;
        if (shown->entry.title) preview.title = shown->entry.title->trimmed();
        preview.firstLine = firstLineOf(shown->entry.content);
        preview.logicalImageCount = int(pictures.size());
        preview.storedFileCount = int(files.size());
        preview.attachmentRowCount = int(byRoot.value(root).size());
        preview.updatedAt = shown->entry.updatedAt;
        previews.push_back(std::move(preview));
    }
    // Sorted through indices: g++ 12 warns wrongly about moving optional texts in a sort.
    std::vector<std::size_t> order(previews.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Newest first: update times 10, 30, 20 give the order 1, 2, 0. The sort is stable, so entries
    // with equal times keep the order in which their roots first appeared.
    std::stable_sort(order.begin(), order.end(),
                     [&previews](std::size_t a, std::size_t b) { return previews[a].updatedAt > previews[b].updatedAt; });
    ImageMaintenancePreviewTotals totals;
    totals.entries.reserve(previews.size());
    for (const std::size_t i : order) totals.entries.push_back(previews[i]);
    co_return totals;
}

} // namespace velkaris
