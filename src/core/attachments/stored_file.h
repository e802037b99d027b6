#pragma once

// What storing one attachment file produced; the attachment row is filled from it.

#include <QString>
#include <QtGlobal>

namespace velkaris {

struct StoredFile {
    QString fileName;     // the name the user knows ("Photo.webp")
    QString relativePath; // the stored name inside the attachments folder
    QString mimeType;
    QString kind; // "image", "document" or "other"
    qint64 sizeBytes = 0;

    bool operator==(const StoredFile&) const = default;
};

} // namespace velkaris
