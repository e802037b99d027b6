/*
 * Runs Qt's file dialogs as coroutines: each desktop method builds a QFileDialog on the heap,
 * configures it and hands it to runDialog, which opens it and suspends until it finishes or is
 * destroyed. The choice comes back through shared state, so nothing after the wait touches the
 * dialog. Cancelling and choosing nothing end alike, with no value or an empty list. The base
 * class's openFiles falls back on openFile, for implementations that offer only a single choice.
 */
#include "platform/file_dialogs.h"

#include "core/tasks/completion_signal.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace velkaris {

namespace file_dialogs_detail {

QString nameFilter(const QStringList& extensions) {
    if (extensions.isEmpty())
        return QString();
    QStringList patterns;
    for (const QString& extension : extensions)
        patterns << QStringLiteral("*.") + extension;
    return QStringLiteral("(%1)").arg(patterns.join(QLatin1Char(' ')));
}

// Shows the dialog window-modal and waits for it to finish: the files chosen,
// or none when it was cancelled or destroyed first (with its window).
QCoro::Task<std::optional<QStringList>> runDialog(QFileDialog* dialog) {
    // Both handlers below hold copies of this signal, so the copies must share one state. After a
    // normal finish it is completed twice, by finished and again by the later deletion, so a
    // second complete() has to be harmless.
    CompletionSignal done;
    // Shared ownership keeps the result alive for both the handler and this coroutine, whichever
    // ends first.
    auto chosen = std::make_shared<std::optional<QStringList>>();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, done, chosen](int result) {
        if (result == QDialog::Accepted)
            *chosen = dialog->selectedFiles();
        // The dialog is still emitting finished here, so it is deleted from the event loop and not
        // at once. Its selection has to be read before that.
        dialog->deleteLater();
        done.complete();
    });
    // A dialog deleted along with its parent window may never emit finished; without this handler
    // the wait would not end. The result then stays empty, as after a cancel.
    QObject::connect(dialog, &QObject::destroyed, qApp, [done] { done.complete(); });
    dialog->open();
    co_await done;
    co_return *chosen;
}

// May still give null when no window of the application is active; the dialog then opens without a
// parent.
QWidget* parentOr(QWidget* parent) {
    return parent ? parent : QApplication::activeWindow();
}

// Where a dialog starts: the given folder when it exists, else the user's
// documents (or home) folder rather than the process's working folder.
QString startFolder(const std::optional<QString>& initialDirectory) {
    // A remembered folder that has since been deleted falls through to the default.
    if (initialDirectory && QDir(*initialDirectory).exists())
        return *initialDirectory;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace file_dialogs_detail

QCoro::Task<std::optional<PickedFile>> DesktopFileDialogs::openFile(QWidget* parent, QString title,
                                                                    QStringList extensions) {
    using namespace file_dialogs_detail;
    auto* dialog = new QFileDialog(parentOr(parent), title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setDirectory(startFolder(std::nullopt));
    if (!extensions.isEmpty())
        dialog->setNameFilter(nameFilter(extensions));
    // A QCoro task starts running when it is called, so the dialog is already open before the wait
    // on the next line.
    auto running = runDialog(dialog);
    const std::optional<QStringList> chosen = co_await std::move(running);
    const QStringList files = chosen.value_or(QStringList());
    if (files.isEmpty())
        co_return std::nullopt;
    // The bytes stay empty because the path is known; the name is its last part, so
    // "/home/u/a.pdf" gives "a.pdf".
    co_return PickedFile{files.first(), QFileInfo(files.first()).fileName(), QByteArray()};
}

QCoro::Task<std::optional<QString>>
DesktopFileDialogs::saveFileLocation(QWidget* parent, QString title, QString suggestedName,
                                     std::optional<QString> initialDirectory, QStringList extensions) {
    using namespace file_dialogs_detail;
    auto* dialog = new QFileDialog(parentOr(parent), title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user name a file that does not exist yet.
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!extensions.isEmpty()) {
        dialog->setNameFilter(nameFilter(extensions));
        // Qt adds this suffix to a typed name that has none: with "pdf" first in the list,
        // "report" becomes "report.pdf".
        dialog->setDefaultSuffix(extensions.first());
    }
    dialog->setDirectory(startFolder(initialDirectory));
    dialog->selectFile(suggestedName);
    auto running = runDialog(dialog);
    const std::optional<QStringList> chosen = co_await std::move(running);
    const QStringList files = chosen.value_or(QStringList());
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<std::optional<QString>> DesktopFileDialogs::pickFolder(QWidget* parent, QString title,
                                                                   std::optional<QString> initialDirectory) {
    using namespace file_dialogs_detail;
    auto* dialog = new QFileDialog(parentOr(parent), title);
    dialog->setFileMode(QFileDialog::Directory);
    // Qt honours this option only in Directory mode, which is set just above.
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setDirectory(startFolder(initialDirectory));
    auto running = runDialog(dialog);
    const std::optional<QStringList> chosen = co_await std::move(running);
    const QStringList files = chosen.value_or(QStringList());
    if (files.isEmpty())
        co_return std::nullopt;
    co_return files.first();
}

QCoro::Task<std::vector<PickedFile>> FileDialogs::openFiles(QWidget* parent, QString title) {
    // The empty extension list lets files of every type through; the result holds one file, or
    // none after a cancel.
    auto opening = openFile(parent, title, QStringList());
    std::optional<PickedFile> one = co_await std::move(opening);
    std::vector<PickedFile> files;
    if (one)
        files.push_back(*one);
    co_return files;
}

QCoro::Task<std::vector<PickedFile>> DesktopFileDialogs::openFiles(QWidget* parent, QString title) {
    using namespace file_dialogs_detail;
    auto* dialog = new QFileDialog(parentOr(parent), title);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    auto running = runDialog(dialog);
    const std::optional<QStringList> chosen = co_await std::move(running);
    std::vector<PickedFile> files;
    // value_or returns a temporary, which the range-for keeps alive for the whole loop; after a
    // cancel it is empty and the loop does not run.
    for (const QString& path : chosen.value_or(QStringList()))
        files.push_back(PickedFile{path, QFileInfo(path).fileName(), QByteArray()});
    co_return files;
}

} // namespace velkaris
