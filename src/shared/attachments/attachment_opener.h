#pragma once

// Opening an attachment: a picture shows in the in-app viewer, anything else
// goes to its default application through the system opener (never a shell).
// A stored name that is not one plain file name of the attachments folder,
// or a file that is gone, opens nothing.

#include "core/attachments/attachment_file_info.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace velkaris {

class AttachmentStorage;
class SystemOpener;

class AttachmentOpener {
public:
    // Does nothing when `context` is gone or no longer shown. Completes when the
    // viewer is closed, or at once after handing a file to its application.
    static QCoro::Task<> open(QPointer<QWidget> context, AttachmentFileInfo attachment,
                              const AttachmentStorage& storage, SystemOpener& opener,
                              std::function<void()> onShare = {});
};

} // namespace velkaris
