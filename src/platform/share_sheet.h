#pragma once

// Hands files to the user to pass on. Desktop Linux has no system share
// sheet, so the desktop form offers to save copies wherever the user chooses:
// one file through a save dialog, several into a chosen folder. The copies are
// written on a worker, with a progress dialog that can cancel them; a failure
// to write a copy is reported as a failure. Tests substitute a recorder.

#include "core/di/provider_container.h"
#include "platform/file_dialogs.h"

#include <QCoroTask>
#include <QRect>
#include <QString>

#include <optional>
#include <vector>

namespace velkaris {

struct ShareSheetFile {
    QString path;
    std::optional<QString> mimeType;
    bool operator==(const ShareSheetFile&) const = default;
};

enum class ShareSheetStatus { success, dismissed, unavailable };

// How the sheet was left: success with the picked target's name as the
// platform shows it, dismissed (empty name), or unavailable.
struct ShareSheetAnswer {
    ShareSheetStatus status = ShareSheetStatus::unavailable;
    QString raw;
    bool operator==(const ShareSheetAnswer&) const = default;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // `path` is the file's full path, `suggestedName` the name the user knows,
    // `mimeType` the type the file is labelled with, `subject` the title the
    // share goes out under (a mail's subject), empty for none.
    virtual QCoro::Task<> shareFile(QString path, QString suggestedName, QString mimeType,
                                    QString subject = {}) = 0;
    // Several files under one subject; `anchor` is where a popover would
    // point (screen coordinates). Answers once the user picked a target or
    // left. A sheet that cannot share several files answers unavailable.
    virtual QCoro::Task<ShareSheetAnswer> shareFiles(QString subject, QRect anchor, std::vector<ShareSheetFile> files);
};

class DesktopShareSheet : public ShareSheet {
public:
    explicit DesktopShareSheet(std::shared_ptr<FileDialogs> dialogs = nullptr);
    // The subject, when given, titles the save dialog.
    QCoro::Task<> shareFile(QString path, QString suggestedName, QString mimeType, QString subject = {}) override;
    // Copies the files into a folder the user picks (a name that is taken
    // gets " (2)", " (3)" ...); success names that folder as it is shown,
    // a cancelled choice is dismissed.
    QCoro::Task<ShareSheetAnswer> shareFiles(QString subject, QRect anchor, std::vector<ShareSheetFile> files) override;

private:
    std::shared_ptr<FileDialogs> m_dialogs;
};

inline const Provider<ShareSheet> shareSheetProvider{
    "shareSheetProvider", [](Ref& ref) -> std::shared_ptr<ShareSheet> {
        return std::make_shared<DesktopShareSheet>(ref.watch(fileDialogsProvider));
    }};

} // namespace velkaris
