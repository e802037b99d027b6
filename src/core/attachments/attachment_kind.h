#pragma once

#include <QString>

namespace velkaris {

// Whether an attachment is shown in the picture viewer: kind "image", or a
// picture MIME type. SVG is excluded because it is a document format that may
// carry scripts and external references; it opens in its own application.
bool isImageAttachmentKind(const QString& kind, const QString& mimeType);

} // namespace velkaris
