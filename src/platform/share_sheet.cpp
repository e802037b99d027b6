/*
 * Saves copies of shared files where the user chooses. Both desktop methods settle the target
 * paths first and hand pairs of source and target to copyWithProgress, which runs copyFiles on a
 * worker while a dialog shows how far it is. The two sides meet in one shared CopyProgress: the
 * worker adds bytes, the dialog sets the cancel flag. A cancel comes back as false, a failed copy
 * as an exception.
 */
#include "platform/share_sheet.h"

#include "core/tasks/off_thread.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <stdexcept>

namespace velkaris {

namespace share_sheet_detail {

struct CopyJob {
    QString source;
    QString target;
};

// What the copying worker and the interface share.
struct CopyProgress {
    // Bytes written over all jobs together, not per file.
    std::atomic<qint64> copied{0};
    std::atomic<bool> cancelled{false};
};

// Copies in pieces so that progress shows and a cancel is heard between
// them. A target that exists is never replaced. On a failure or a cancel the
// targets written so far are removed again. False when cancelled.
bool copyFiles(const std::vector<CopyJob>& jobs, CopyProgress& progress) {
    constexpr qint64 kPiece = 1024 * 1024;
    QStringList written;
    auto removeWritten = [&written] {
        for (const QString& path : written)
            QFile::remove(path);
    };
    for (const CopyJob& job : jobs) {
        QFile source(job.source);
        QFile target(job.target);
        if (!source.open(QIODevice::ReadOnly)) {
            removeWritten();
            throw std::runtime_error(source.errorString().toStdString());
        }
        // NewOnly makes the open fail if the target exists, even when it appeared after the name
        // was chosen.
        if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            removeWritten();
            throw std::runtime_error(target.errorString().toStdString());
        }
        // Listed only after the open succeeded, so removeWritten cannot delete a file that was
        // there before.
        written << job.target;
        for (;;) {
            if (progress.cancelled.load()) {
                target.close();
                removeWritten();
                return false;
            }
            const QByteArray piece = source.read(kPiece);
            // An empty piece means the end of the file or a read error; only the error state tells
            // them apart.
            if (piece.isEmpty()) {
                if (source.error() != QFileDevice::NoError) {
                    target.close();
                    removeWritten();
                    throw std::runtime_error(source.errorString().toStdString());
                }
                break;
            }
            if (target.write(piece) != piece.size()) {
                // close() resets the error string, so the text is taken first.
                const std::string failure = target.errorString().toStdString();
                target.close();
                removeWritten();
                throw std::runtime_error(failure);
            }
            progress.copied += piece.size();
        }
        // The last bytes may still sit in QFile's buffer, and close() would ignore a failure to
        // write them, such as on a full disk.
        if (!target.flush()) {
            const std::string failure = target.errorString().toStdString();
            target.close();
            removeWritten();
            throw std::runtime_error(failure);
        }
    }
    // A cancel set after the last check is not heard: the copies stay and count as finished.
    return true;
}

// Copies on a worker, so a large attachment never stops the window; a
// progress dialog with a cancel button shows when the copy takes a moment.
QCoro::Task<bool> copyWithProgress(std::vector<CopyJob> jobs) {
    qint64 total = 0;
    // A missing source counts as 0 here and fails in copyFiles when it is opened.
    for (const CopyJob& job : jobs)
        total += std::max<qint64>(0, QFileInfo(job.source).size());
    auto progress = std::make_shared<CopyProgress>();
    // The bar runs in thousandths, so byte counts too large for an int still fit; with a total of
    // 0 the range 0 to 0 shows a busy bar. The QPointer turns null if the parent window is
    // destroyed during the copy and takes the dialog along.
    QPointer<QProgressDialog> dialog =
        new QProgressDialog(QCoreApplication::translate("ShareSheet", "Copying files…"),
                            QCoreApplication::translate("ShareSheet", "Cancel"), 0, total > 0 ? 1000 : 0,
                            QApplication::activeWindow());
    dialog->setObjectName(QStringLiteral("shareCopyProgress"));
    dialog->setWindowModality(Qt::WindowModal);
    // Otherwise the dialog would reset and hide itself on reaching 1000, while the last flush may
    // still be running.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    // Short copies end before anything shows.
    dialog->setMinimumDuration(400);
    QObject::connect(dialog, &QProgressDialog::canceled, dialog, [progress] { progress->cancelled = true; });
    auto* ticker = new QTimer(dialog);
    ticker->setInterval(50);
    // 3 MiB of 12 MiB gives 250; the cap at 1000 covers a source that grew after the sizes were
    // added up.
    QObject::connect(ticker, &QTimer::timeout, dialog, [dialog, progress, total] {
        if (dialog)
            dialog->setValue(total > 0 ? int(std::min<qint64>(1000, progress->copied.load() * 1000 / total)) : 0);
    });
    ticker->start();
    dialog->setValue(0);

    std::exception_ptr failure;
    bool finished = false;
    try {
        // The worker holds its own copy of the jobs and a share of the progress, so it needs
        // neither this coroutine's frame nor the dialog.
        auto work = [jobs, progress] { return copyFiles(jobs, *progress); };
        finished = co_await runOffThread(std::move(work));
    } catch (...) {
        // Held back until the dialog is taken down, then rethrown with its type intact.
        failure = std::current_exception();
    }
    if (dialog) {
        dialog->hide();
        dialog->deleteLater();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return finished;
}

} // namespace share_sheet_detail

QCoro::Task<ShareSheetAnswer> ShareSheet::shareFiles(QString subject, QRect anchor,
                                                     std::vector<ShareSheetFile> files) {
    Q_UNUSED(subject);
    Q_UNUSED(anchor);
    Q_UNUSED(files);
    co_return ShareSheetAnswer{ShareSheetStatus::unavailable, QString()};
}

DesktopShareSheet::DesktopShareSheet(std::shared_ptr<FileDialogs> dialogs)
    : m_dialogs(dialogs ? std::move(dialogs) : std::make_shared<DesktopFileDialogs>()) {}

QCoro::Task<ShareSheetAnswer> DesktopShareSheet::shareFiles(QString subject, QRect anchor,
                                                            std::vector<ShareSheetFile> files) {
    Q_UNUSED(anchor);
    QString start = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (start.isEmpty()) start = QDir::homePath();
    const QString caption =
        subject.trimmed().isEmpty() ? QCoreApplication::translate("ShareSheet", "Save a copy") : subject;
    // Keeps the dialogs alive while the user picks, even if this sheet is destroyed meanwhile; no
    // member is used after this.
    std::shared_ptr<FileDialogs> dialogs = m_dialogs;
    auto picking = dialogs->pickFolder(QApplication::activeWindow(), caption, start);
    const std::optional<QString> folder = co_await std::move(picking);
    if (!folder || folder->isEmpty()) co_return ShareSheetAnswer{ShareSheetStatus::dismissed, QString()};
    const QDir target(*folder);
    std::vector<share_sheet_detail::CopyJob> jobs;
    QSet<QString> taken;
    for (const ShareSheetFile& file : files) {
        const QFileInfo info(file.path);
        QString name = info.fileName();
        // Never replace what the user already keeps in that folder, nor
        // another file of this share.
        for (int n = 2; target.exists(name) || taken.contains(name); ++n) {
            // Built from the file's own name on each turn, so the numbers do not pile up:
            // "a.tar.gz" becomes "a.tar (2).gz", then "a.tar (3).gz".
            const QString suffix = info.suffix();
            name = info.completeBaseName() + QStringLiteral(" (%1)").arg(n) +
                   (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
        }
        // Nothing is written until all names are settled, so exists() alone would give two files
        // named "photo.jpg" the same target.
        taken.insert(name);
        jobs.push_back({file.path, target.filePath(name)});
    }
    auto copying = share_sheet_detail::copyWithProgress(std::move(jobs));
    // A cancelled copy leaves nothing behind and counts as a closed sheet.
    if (!co_await std::move(copying)) co_return ShareSheetAnswer{ShareSheetStatus::dismissed, QString()};
    co_return ShareSheetAnswer{ShareSheetStatus::success, QDir(*folder).dirName()};
}

QCoro::Task<> DesktopShareSheet::shareFile(QString path, QString suggestedName, QString mimeType, QString subject) {
    Q_UNUSED(mimeType);
    // Folders in the suggested name are dropped: "x/b.pdf" is offered as "b.pdf".
    const QString name = suggestedName.isEmpty() ? QFileInfo(path).fileName() : QFileInfo(suggestedName).fileName();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString caption =
        subject.isEmpty() ? QCoreApplication::translate("ShareSheet", "Save a copy") : subject;
    const QString target =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, QDir(folder).filePath(name));
    // An empty target means the dialog was left. Choosing the source itself also ends here,
    // because the next step would delete the file before it is read.
    if (target.isEmpty() || QFileInfo(target) == QFileInfo(path)) co_return;
    // The dialog has already asked before replacing an existing file.
    QFile existing(target);
    // copyFiles refuses a target that exists, so the old file has to go first.
    if (existing.exists() && !existing.remove()) throw std::runtime_error(existing.errorString().toStdString());
    auto copying = share_sheet_detail::copyWithProgress({{path, target}});
    // The result is dropped: for the caller a cancelled copy ends like a finished one.
    co_await std::move(copying);
}

} // namespace velkaris
