#include "shared/attachments/attachment_opener.h"

#include "core/debug/velkaris_log.h"
#include "core/attachments/attachment_storage.h"
#include "core/attachments/attachment_kind.h"
#include "shared/attachments/attachment_image_viewer_screen.h"
#include "platform/system_opener.h"

#include <QFileInfo>

namespace velkaris {

QCoro::Task<> AttachmentOpener::open(QPointer<QWidget> context, AttachmentFileInfo attachment,
                                     const AttachmentStorage& storage, SystemOpener& opener,
                                     std::function<void()> onShare) {
    const QString path = storage.resolve(attachment.relativePath);
    if (context.isNull() || !context->isVisible()) co_return;
    if (path.isEmpty()) {
        VelkarisLog::w(QStringLiteral("Attachments"),
                       QStringLiteral("Refused to open an attachment stored outside the attachments folder"));
        co_return;
    }
    if (isImageAttachmentKind(attachment.kind, attachment.mimeType)) {
        QCoro::Task<> viewing = showAttachmentImageViewer(context, path, attachment.fileName, std::move(onShare));
        co_await viewing;
        co_return;
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        VelkarisLog::w(QStringLiteral("Attachments"), QStringLiteral("Attachment file is missing: ") + attachment.relativePath);
        co_return;
    }
    opener.openFile(path);
}

} // namespace velkaris
