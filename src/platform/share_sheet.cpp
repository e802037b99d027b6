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
