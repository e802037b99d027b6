/*
 * Picks a document icon from a file name's ending and draws it with lines alone, so it scales with
 * its box and takes the colour it is given. Every icon shares the page with the folded corner; the
 * kind only adds what stands on the page. The contents of the file play no part.
 */
#include "features/capture/presentation/attachment_document_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace velkaris {

AttachmentDocumentIcon documentIconForFileName(const QString& fileName) {
    const QString name = fileName.toLower();
    // The endings include the dot and are compared with the lower-case name: "Report.PDF" matches,
    // "mypdf" does not.
    const auto endsWithAny = [&name](std::initializer_list<const char*> endings) {
        return std::any_of(endings.begin(), endings.end(),
                           [&name](const char* e) { return name.endsWith(QLatin1String(e)); });
    };
    if (endsWithAny({".pdf"})) return AttachmentDocumentIcon::pdf;
    if (endsWithAny({".doc", ".docx"})) return AttachmentDocumentIcon::textDocument;
    if (endsWithAny({".xls", ".xlsx", ".csv"})) return AttachmentDocumentIcon::table;
    if (endsWithAny({".txt", ".md"})) return AttachmentDocumentIcon::notes;
    return AttachmentDocumentIcon::genericFile;
}

void paintDocumentIcon(QPainter& painter, const QRectF& box, AttachmentDocumentIcon icon, const QColor& colour) {
    // Pen, brush, font and hints are changed below; the restore at the end hands the painter back
    // as it came, so each case must leave by break, not return.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = box.height();
    const qreal w = h * 0.76;
    const QRectF page(box.center().x() - w / 2, box.top(), w, h);
    const qreal fold = w * 0.32;

    QPainterPath outline;
    outline.moveTo(page.topLeft());
    outline.lineTo(page.right() - fold, page.top());
    outline.lineTo(page.right(), page.top() + fold);
    outline.lineTo(page.bottomRight());
    outline.lineTo(page.bottomLeft());
    outline.closeSubpath();
    // The stroke grows with the icon but stays at least 1.5: a height of 34 gives 2.125, while
    // anything under 24 gets the minimum.
    QPen pen(colour, std::max<qreal>(1.5, h / 16));
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
    painter.drawPolyline(QPolygonF{QPointF(page.right() - fold, page.top()),
                                   QPointF(page.right() - fold, page.top() + fold),
                                   QPointF(page.right(), page.top() + fold)});

    // The content starts 38% down, clear of the fold, which reaches 0.32 × 0.76, about 24% of the
    // height.
    const QRectF inner = page.adjusted(w * 0.2, h * 0.38, -w * 0.2, -h * 0.14);
    switch (icon) {
    case AttachmentDocumentIcon::pdf: {
        QFont font = painter.font();
        font.setBold(true);
        // At least 6 pixels, as the size must stay above zero in a tiny box; a height of 34 gives
        // 8.
        font.setPixelSize(std::max(6, int(h * 0.24)));
        painter.setFont(font);
        painter.drawText(page.adjusted(0, h * 0.3, 0, 0), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("PDF"));
        break;
    }
    case AttachmentDocumentIcon::textDocument:
        for (int i = 0; i < 4; ++i) {
            // Dividing by 3 spreads four lines from the top edge to the bottom edge; the last
            // stops halfway, like the end of a paragraph.
            const qreal y = inner.top() + inner.height() * i / 3;
            painter.drawLine(QPointF(inner.left(), y), QPointF(i == 3 ? inner.center().x() : inner.right(), y));
        }
        break;
    case AttachmentDocumentIcon::table:
        painter.drawRect(inner);
        painter.drawLine(QPointF(inner.center().x(), inner.top()), QPointF(inner.center().x(), inner.bottom()));
        // Two rules at one and two thirds make three rows, in two columns.
        for (int i = 1; i < 3; ++i) {
            const qreal y = inner.top() + inner.height() * i / 3;
            painter.drawLine(QPointF(inner.left(), y), QPointF(inner.right(), y));
        }
        break;
    case AttachmentDocumentIcon::notes:
        for (int i = 0; i < 3; ++i) {
            const qreal y = inner.top() + inner.height() * i / 2;
            // The round cap of the pen makes this point a visible bullet as wide as the stroke.
            painter.drawPoint(QPointF(inner.left(), y));
            painter.drawLine(QPointF(inner.left() + w * 0.16, y), QPointF(inner.right(), y));
        }
        break;
    case AttachmentDocumentIcon::genericFile:
        break;
    }
    painter.restore();
}

} // namespace velkaris
