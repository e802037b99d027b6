/*
 * Turns an entry or a draft into files, hands them to the share sheet and records the share if the
 * sheet reports success. Both public entry points first resolve the attachments, then build text
 * and subject, and meet in share(). That method prepares the folder, has a worker thread write the
 * files, and waits for it before it asks the sheet. A failure in the worker travels back as text
 * in the result and becomes an exception only in share().
 */
#include "features/capture/data/entry_share_service.h"

#include "core/files/share_out_folder.h"
#include "features/capture/domain/entry_share_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCoroFuture>
#include <QFuture>
#include <QSaveFile>
#include <QtConcurrent>

namespace velkaris {

namespace entry_share_service_detail {

// An empty failure means that everything was written. After a failure, files may still list what
// was finished before it, so failure has to be checked first.
struct ShareCopyResult {
    std::vector<ShareSheetFile> files;
    QString failure;
};

// Writes the text file and copies the attachments into `folder`; runs on a
// worker so that large files never hold up the interface.
ShareCopyResult writeShareFiles(const QString& folder, const QString& textName, const QString& text,
                                const std::vector<ShareSheetFile>& attachments) {
    ShareCopyResult out;
    const QDir dir(folder);
    if (!text.isEmpty()) {
        // QSaveFile writes to a temporary file and puts it under the final name only in commit(),
        // so a failed write leaves no half-written file under that name.
        QSaveFile file(dir.filePath(textName));
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
            out.failure = file.errorString();
            return out;
        }
        out.files.push_back(ShareSheetFile{dir.filePath(textName), QStringLiteral("text/plain")});
    }
    for (const ShareSheetFile& attachment : attachments) {
        // Only the last part of the path is kept: "2024/05/a.jpg" is copied to "a.jpg" directly in
        // the folder.
        const QString target = dir.filePath(QFileInfo(attachment.path).fileName());
        QFile source(attachment.path);
        if (!source.open(QIODevice::ReadOnly)) {
            out.failure = source.errorString();
            return out;
        }
        QSaveFile copy(target);
        if (!copy.open(QIODevice::WriteOnly)) {
            out.failure = copy.errorString();
            return out;
        }
        // Copies in pieces of at most 1 << 20 bytes (1 MiB), so memory use does not grow with the
        // file. A file of 2.5 MiB takes three rounds.
        while (!source.atEnd()) {
            const QByteArray chunk = source.read(1 << 20);
            // read() returns an empty array both on an error and when there is nothing left, so
            // the error state decides. An empty chunk without an error writes 0 bytes, which
            // passes the size check below.
            if (chunk.isEmpty() && source.error() != QFileDevice::NoError) {
                out.failure = source.errorString();
                return out;
            }
            if (copy.write(chunk) != chunk.size()) {
                out.failure = copy.errorString();
                return out;
            }
        }
        // Buffered data may reach the disk only here, so a full disk can show up at this point
        // although each write() succeeded.
        if (!copy.commit()) {
            out.failure = copy.errorString();
            return out;
        }
        out.files.push_back(ShareSheetFile{target, attachment.mimeType});
    }
    return out;
}

} // namespace entry_share_service_detail

namespace essd = entry_share_service_detail;

EntryShareService::EntryShareService(std::shared_ptr<AttachmentService> attachments,
                                     std::shared_ptr<AttachmentStorage> storage,
                                     std::shared_ptr<EntryShareRepository> repository,
                                     std::shared_ptr<ShareSheet> sheet, AppDirectories dirs)
    : m_attachments(std::move(attachments)), m_storage(std::move(storage)),
      m_repository(std::move(repository)), m_sheet(std::move(sheet)), m_dirs(std::move(dirs)) {}

// Replaces each UTF-16 unit outside ASCII letters, digits, "_", "-", "." and space with an
// underscore. "Plan: Zoë" becomes "Plan_ Zo_.txt", and a character made of two units, such as an
// emoji, becomes two underscores.
QString EntryShareService::textFileName(const std::optional<QString>& subject) {
    const QString trimmed = subject.value_or(QString()).trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("velkaris-entry.txt");
    QString base;
    base.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        const ushort u = c.unicode();
        const bool kept = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                          u == '_' || u == '-' || u == '.' || u == ' ';
        base += kept ? c : QLatin1Char('_');
    }
    // The limit applies before the extension is added, so the longest name has 120 + 4 = 124
    // characters. All of them are ASCII by now, so it is 124 bytes in UTF-8 as well.
    return base.left(kMaxFileBaseLength) + QStringLiteral(".txt");
}

QCoro::Task<std::vector<ShareSheetFile>> EntryShareService::attachmentFiles(std::int64_t entryId) {
    auto listing = m_attachments->list(entryId);
    const std::vector<Attachment> rows = co_await std::move(listing);
    std::vector<ShareSheetFile> files;
    for (const Attachment& row : rows) {
        std::optional<QString> mime;
        // An empty stored type is passed on as no type at all, not as an empty string.
        if (!row.mimeType.isEmpty())
            mime = row.mimeType;
        files.push_back(ShareSheetFile{m_storage->resolve(row.relativePath), mime});
    }
    co_return files;
}

QCoro::Task<EntryShareOutcome> EntryShareService::shareEntry(EntryWithTags entry, QRect anchor,
                                                             QString sourceLabel) {
    auto listing = attachmentFiles(entry.entry.id);
    std::vector<ShareSheetFile> files = co_await std::move(listing);
    const QString text = EntryShareText::fromEntryWithTags(entry, sourceLabel);
    const std::optional<QString> subject = EntryShareText::subject(entry.entry.content, entry.entry.title);
    auto sharing = share(entry.entry.id, std::move(files), anchor, subject, text);
    EntryShareOutcome outcome = co_await std::move(sharing);
    co_return outcome;
}

// Takes the text from the arguments and not from a stored entry, so unsaved edits are shared. The
// attachments still come from the store, and entryId is also the entry the share is logged under.
QCoro::Task<EntryShareOutcome> EntryShareService::shareDraft(QString content, std::int64_t entryId,
                                                             QRect anchor, QString source,
                                                             QString sourceLabel, QStringList tags,
                                                             QString title) {
    auto listing = attachmentFiles(entryId);
    std::vector<ShareSheetFile> files = co_await std::move(listing);
    const QString text = EntryShareText::build(content, source, sourceLabel, tags, title);
    const std::optional<QString> subject = EntryShareText::subject(content, title);
    auto sharing = share(entryId, std::move(files), anchor, subject, text);
    EntryShareOutcome outcome = co_await std::move(sharing);
    co_return outcome;
}

QCoro::Task<EntryShareOutcome> EntryShareService::share(std::int64_t entryId,
                                                        std::vector<ShareSheetFile> attachments, QRect anchor,
                                                        std::optional<QString> subject, QString text) {
    // Text of white space only counts as no text: alone it raises the error, and beside
    // attachments it produces no text file.
    const bool hasText = !text.trimmed().isEmpty();
    if (!hasText && attachments.empty())
        throw NothingToShareError();
    // Counted before the copying and without the text file, so an entry with text and two pictures
    // is logged with 2, although three files go to the sheet.
    const int attachmentCount = int(attachments.size());
    const QString folder = ShareOutFolder::prepare(m_dirs);
    const QString textName = textFileName(subject);
    const QString shared = hasText ? text : QString();
    // Captures by value, because the closure runs on a pool thread and must not refer to this
    // coroutine's variables.
    QFuture<essd::ShareCopyResult> copying = QtConcurrent::run([folder, textName, shared, attachments] {
        return essd::writeShareFiles(folder, textName, shared, attachments);
    });
    const essd::ShareCopyResult copied = co_await copying;
    // Checked before the sheet is asked, so a partly copied set of files is never offered.
    if (!copied.failure.isEmpty())
        throw std::runtime_error(copied.failure.toStdString());
    if (copied.files.empty())
        throw NothingToShareError();

    std::shared_ptr<ShareSheet> sheet = m_sheet;
    auto asking = sheet->shareFiles(subject.value_or(QString()), anchor, copied.files);
    const ShareSheetAnswer answer = co_await std::move(asking);
    EntryShareOutcome outcome;
    if (hasText)
        outcome.text = text;
    // Any other status returns normally without a log row; only a success reaches the repository,
    // with the sheet's raw answer as the destination.
    if (answer.status == ShareSheetStatus::success) {
        std::shared_ptr<EntryShareRepository> repository = m_repository;
        auto recording = repository->recordShare(entryId, answer.raw, attachmentCount);
        co_await std::move(recording);
        // Set after the await, so it stands for a row that was really written.
        outcome.logged = true;
    }
    co_return outcome;
}

} // namespace velkaris
