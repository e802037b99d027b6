#pragma once

// The part of an attachment row that the attachment views need. The entry
// store's row fills it; the views never read the database themselves.

#include <QString>
#include <QtGlobal>

namespace velkaris {

struct AttachmentFileInfo {
    QString fileName;     // display name
    QString relativePath; // stored name inside the attachments folder
    QString mimeType;
    QString kind;
    qint64 sizeBytes = 0;
};

} // namespace velkaris
