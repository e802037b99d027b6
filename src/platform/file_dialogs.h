#pragma once

// The native open, save and folder dialogs. Each is opened and awaited (never
// run in a nested event loop) and gives none when the user cancels. The save
// dialog only chooses where a file goes; the caller writes it.

#include "core/di/provider_container.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QWidget;

namespace velkaris {

// A file picked in the open dialog: its path when the platform gives one,
// else the bytes the dialog hands over, and always its name.
struct PickedFile {
    std::optional<QString> path;
    QString name;
    QByteArray bytes;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // One file whose name ends in one of `extensions` (without dots); every
    // file when the list is empty.
    virtual QCoro::Task<std::optional<PickedFile>> openFile(QWidget* parent, QString title,
                                                            QStringList extensions) = 0;
    // The path the user chose for a new file named `suggestedName`, starting
    // in `initialDirectory` when one is given.
    virtual QCoro::Task<std::optional<QString>> saveFileLocation(QWidget* parent, QString title,
                                                                 QString suggestedName,
                                                                 std::optional<QString> initialDirectory,
                                                                 QStringList extensions) = 0;
    virtual QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent, QString title,
                                                           std::optional<QString> initialDirectory) = 0;
    // Several files of any type; empty when the user cancels. Platforms
    // without a multiple choice offer one file.
    virtual QCoro::Task<std::vector<PickedFile>> openFiles(QWidget* parent, QString title);
};

// QFileDialog, opened modal to `parent` (or the active window).
class DesktopFileDialogs : public FileDialogs {
public:
    QCoro::Task<std::optional<PickedFile>> openFile(QWidget* parent, QString title,
                                                    QStringList extensions) override;
    QCoro::Task<std::optional<QString>> saveFileLocation(QWidget* parent, QString title,
                                                         QString suggestedName,
                                                         std::optional<QString> initialDirectory,
                                                         QStringList extensions) override;
    QCoro::Task<std::optional<QString>> pickFolder(QWidget* parent, QString title,
                                                   std::optional<QString> initialDirectory) override;
    QCoro::Task<std::vector<PickedFile>> openFiles(QWidget* parent, QString title) override;
};

inline const Provider<FileDialogs> fileDialogsProvider{
    "fileDialogsProvider",
    [](Ref&) -> std::shared_ptr<FileDialogs> { return std::make_shared<DesktopFileDialogs>(); }};

} // namespace velkaris
