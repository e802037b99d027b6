/*
 * Resolves the stored path, then picks one of two routes: pictures are awaited in the in-app
 * viewer, other files go to the system opener. A refused path is only logged, while a missing file
 * or a failed launch is logged and also shown in a snack bar.
 */
#include "shared/attachments/attachment_opener.h"

#include "core/debug/velkaris_log.h"
#include "core/attachments/attachment_storage.h"
#include "core/attachments/attachment_kind.h"
#include "shared/attachments/attachment_image_viewer_screen.h"
#include "platform/system_opener.h"
#include "shared/widgets/app_snack_bar.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace velkaris {

QCoro::Task<> AttachmentOpener::open(QPointer<QWidget> context, AttachmentFileInfo attachment,
                                     const AttachmentStorage& storage, SystemOpener& opener,
                                     std::function<void()> onShare) {
    // `storage` is used only here and `opener` only on the route without an await, so neither
    // reference is touched after the viewer has suspended this coroutine.
    const QString path = storage.resolve(attachment.relativePath);
    if (context.isNull() || !context->isVisible()) co_return;
    if (path.isEmpty()) {
        VelkarisLog::w(QStringLiteral("Attachments"),
                       QStringLiteral("Refused to open an attachment stored outside the attachments folder"));
        co_return;
    }
    // Tested before the file check below, so a missing picture still opens the viewer, which shows
    // the decoder's error there. `onShare` is used on this route only.
    if (isImageAttachmentKind(attachment.kind, attachment.mimeType)) {
        QCoro::Task<> viewing = showAttachmentImageViewer(context, path, attachment.fileName, std::move(onShare));
        co_await viewing;
        co_return;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        // The log names the stored relative path; the user's message leaves it out.
        VelkarisLog::w(QStringLiteral("Attachments"), QStringLiteral("Attachment file is missing: ") + attachment.relativePath);
        AppSnackBar::show(context, QCoreApplication::translate("AttachmentOpener", "Error: ") +
                                       QCoreApplication::translate("AttachmentOpener", "The file is missing."));
        co_return;
    }
    // Without a program for the file (or no opener on the system at all) a
    // click would otherwise do nothing anyone can see.
    if (!opener.openFile(path)) {
        VelkarisLog::w(QStringLiteral("Attachments"), QStringLiteral("No application opened the attachment"));
        AppSnackBar::show(context, QCoreApplication::translate("AttachmentOpener", "Error: ") +
                                       QCoreApplication::translate(
                                           "AttachmentOpener", "No application on this computer could open the file."));
    }
}

} // namespace velkaris
