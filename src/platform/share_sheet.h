#pragma once

// Hands one file to the user to pass on. Desktop Linux has no system share
// sheet, so the desktop form offers to save a copy of the file wherever the
// user chooses. Whether the user went on is not reported back; a failure to
// write the copy is. Tests substitute a recorder.

#include "core/di/provider_container.h"

#include <QCoroTask>
#include <QString>

namespace velkaris {

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // `path` is the file's full path, `suggestedName` the name the user knows,
    // `mimeType` the type the file is labelled with, `subject` the title the
    // share goes out under (a mail's subject), empty for none.
    virtual QCoro::Task<> shareFile(QString path, QString suggestedName, QString mimeType,
                                    QString subject = {}) = 0;
};

class DesktopShareSheet : public ShareSheet {
public:
    // The subject, when given, titles the save dialog.
    QCoro::Task<> shareFile(QString path, QString suggestedName, QString mimeType, QString subject = {}) override;
};

inline const Provider<ShareSheet> shareSheetProvider{
    "shareSheetProvider", [](Ref&) -> std::shared_ptr<ShareSheet> { return std::make_shared<DesktopShareSheet>(); }};

} // namespace velkaris
