#include "platform/share_sheet.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

#include <stdexcept>

namespace velkaris {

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
    std::shared_ptr<FileDialogs> dialogs = m_dialogs;
    auto picking = dialogs->pickFolder(QApplication::activeWindow(), caption, start);
    const std::optional<QString> folder = co_await std::move(picking);
    if (!folder || folder->isEmpty()) co_return ShareSheetAnswer{ShareSheetStatus::dismissed, QString()};
    const QDir target(*folder);
    for (const ShareSheetFile& file : files) {
        const QFileInfo info(file.path);
        QString name = info.fileName();
        // Never replace what the user already keeps in that folder.
        for (int n = 2; target.exists(name); ++n) {
            const QString suffix = info.suffix();
            name = info.completeBaseName() + QStringLiteral(" (%1)").arg(n) +
                   (suffix.isEmpty() ? QString() : QStringLiteral(".") + suffix);
        }
        QFile source(file.path);
        if (!source.copy(target.filePath(name))) throw std::runtime_error(source.errorString().toStdString());
    }
    co_return ShareSheetAnswer{ShareSheetStatus::success, QDir(*folder).dirName()};
}

QCoro::Task<> DesktopShareSheet::shareFile(QString path, QString suggestedName, QString mimeType, QString subject) {
    Q_UNUSED(mimeType);
    const QString name = suggestedName.isEmpty() ? QFileInfo(path).fileName() : QFileInfo(suggestedName).fileName();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty()) folder = QDir::homePath();
    const QString caption =
        subject.isEmpty() ? QCoreApplication::translate("ShareSheet", "Save a copy") : subject;
    const QString target =
        QFileDialog::getSaveFileName(QApplication::activeWindow(), caption, QDir(folder).filePath(name));
    if (target.isEmpty() || QFileInfo(target) == QFileInfo(path)) co_return;
    // The dialog has already asked before replacing an existing file.
    QFile existing(target);
    if (existing.exists() && !existing.remove()) throw std::runtime_error(existing.errorString().toStdString());
    QFile source(path);
    if (!source.copy(target)) throw std::runtime_error(source.errorString().toStdString());
    co_return;
}

} // namespace velkaris
