#pragma once

// The icon a tile shows for a file that is not shown as a picture, chosen by
// the ending of its name.

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

namespace velkaris {

enum class AttachmentDocumentIcon { pdf, textDocument, table, notes, genericFile };

AttachmentDocumentIcon documentIconForFileName(const QString& fileName);

// Draws the icon as a page outline with a folded corner and a small sign of
// its type, inside `box`, in `colour`.
void paintDocumentIcon(QPainter& painter, const QRectF& box, AttachmentDocumentIcon icon, const QColor& colour);

} // namespace velkaris
