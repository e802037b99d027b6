/*
 * Shows one attachment as a tile and reports taps through the callbacks it was given. The
 * constructor fixes the size, makes a button for each of share and remove that has a callback, and
 * starts decoding when there is a picture to read. Until the decoding ends, the tile is painted
 * plain; then the picture is drawn or, if the result is null, the icon and name as for any
 * document. Widget state is touched on the GUI thread only, while the worker gets copies.
 */
#include "features/capture/presentation/attachment_box.h"

#include "core/attachments/attachment_storage.h"
#include "core/attachments/attachment_kind.h"
#include "features/capture/presentation/attachment_circle_button.h"
#include "shared/attachments/attachment_image_decode.h"

#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QtConcurrent/QtConcurrentRun>

namespace velkaris {

namespace {

constexpr qreal kCornerRadius = 12;
constexpr int kIconSize = 34;
constexpr int kNamePointSize = 10;
constexpr int kNameLines = 2;
constexpr int kButtonInset = 5;

// Lays `text` out in at most `maxLines` lines, line i `widths[i]` wide (the
// last width for any further line), the last line cut with an ellipsis.
QStringList wrapElided(const QString& text, const QFont& font, const QList<qreal>& widths, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    const QFontMetricsF metrics(font);
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The width must be set before the line's length is read, since it decides where the line
        // breaks. `widths` must not be empty: last() is evaluated even when the index is in range.
        const qreal width = widths.value(lines.size(), widths.last());
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text, not just what would wrap into it,
        // so the ellipsis stands for everything left out. With two lines, the first wraps as usual
        // and the second holds the rest, cut to its width.
        if (lines.size() == maxLines - 1) {
            lines.append(metrics.elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

} // namespace

// The icon is chosen from the member m_fileName, because the parameter has already been moved
// from. This relies on m_fileName being declared before m_icon in the class.
AttachmentBox::AttachmentBox(bool isImage, QString fileName, QString imageFile, Actions actions, QWidget* parent)
    : QWidget(parent),
      m_isImage(isImage),
      m_fileName(std::move(fileName)),
      m_imageFile(std::move(imageFile)),
      m_actions(std::move(actions)),
      m_icon(documentIconForFileName(m_fileName)) {
    setFixedSize(AttachmentImageDecode::kTileSize, AttachmentImageDecode::kTileSize);
    setCursor(Qt::PointingHandCursor);
    setToolTip(m_fileName);
    setAccessibleName(m_fileName);
    if (m_actions.onShare) {
        m_share = new AttachmentCircleButton(AttachmentCircleButton::Glyph::download, QColor(0, 0, 0, 140),
                                             Qt::white, this);
        m_share->setObjectName(QStringLiteral("attachmentShareButton"));
        m_share->setAccessibleName(QCoreApplication::translate("AttachmentBox", "Share"));
        connect(m_share, &QAbstractButton::clicked, this, [this] { m_actions.onShare(); });
    }
    if (m_actions.onRemove) {
        m_remove = new AttachmentCircleButton(AttachmentCircleButton::Glyph::cross, QColor(0xD3, 0x2F, 0x2F),
                                              Qt::white, this);
        m_remove->setObjectName(QStringLiteral("attachmentRemoveButton"));
        m_remove->setAccessibleName(QCoreApplication::translate("AttachmentBox", "Remove"));
        connect(m_remove, &QAbstractButton::clicked, this, [this] { m_actions.onRemove(); });
    }
    // Comes after the size is fixed and the buttons exist, as their places are worked out from the
    // tile's width and height.
    placeButtons();
    startThumbnail();
}

AttachmentBox* AttachmentBox::forAttachment(const AttachmentFileInfo& info, const AttachmentStorage& storage,
                                            Actions actions, QWidget* parent) {
    return new AttachmentBox(info.kind == QLatin1String("image"), info.fileName, storage.resolve(info.relativePath),
                             std::move(actions), parent);
}

QSize AttachmentBox::sizeHint() const {
    return {AttachmentImageDecode::kTileSize, AttachmentImageDecode::kTileSize};
}

void AttachmentBox::startThumbnail() {
    if (!m_isImage || m_imageFile.isEmpty()) return;
    m_loading = true;
    // The pixel ratio is read here, on the GUI thread, so that the worker never has to ask the
    // widget.
    const int width = AttachmentImageDecode::thumbnailCacheWidth(devicePixelRatioF());
    auto* watcher = new QFutureWatcher<QImage>(this);
    // Connected before setFuture, so that a decode which finishes at once is still noticed. The
    // watcher is a child of the tile and goes with it, so no result arrives at a destroyed tile.
    // The signal comes last, when m_thumbnail and m_loading already have their final values.
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher] {
        m_thumbnail = watcher->result();
        m_loading = false;
        watcher->deleteLater();
        update();
        Q_EMIT thumbnailSettled();
    });
    // Path and width are captured by value: the decode may still be running after the tile is
    // gone.
    watcher->setFuture(QtConcurrent::run(
        [path = m_imageFile, width] { return AttachmentImageDecode::decodeAtWidth(path, width); }));
}

void AttachmentBox::placeButtons() {
    const int d = AttachmentCircleButton::kDiameter;
    if (m_share) m_share->move(kButtonInset, height() - d - kButtonInset);
    if (m_remove) m_remove->move(width() - d - kButtonInset, kButtonInset);
}

void AttachmentBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButtons();
}

void AttachmentBox::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void AttachmentBox::mouseReleaseEvent(QMouseEvent* event) {
    // A tap needs the left button pressed and released inside the tile; dragging out before
    // letting go calls it off.
    const bool tapped = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (tapped && m_actions.onOpen) m_actions.onOpen();
}

void AttachmentBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    p.fillPath(tile, palette().color(QPalette::AlternateBase));
    if (!m_thumbnail.isNull()) {
        // Cover the tile: scale to the larger ratio and crop the middle.
        p.setClipPath(tile);
        const QSizeF image = m_thumbnail.size();
        // The larger ratio leaves no gap. For a 200 by 100 picture in a 100 by 100 tile the ratios
        // are 0.5 and 1, so the scale is 1 and the source is the middle 100 by 100, starting at x
        // 50.
        const qreal scale = std::max(width() / image.width(), height() / image.height());
        const QSizeF shown(width() / scale, height() / scale);
        const QRectF source(QPointF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2), shown);
        p.drawImage(QRectF(rect()), m_thumbnail, source);
        return;
    }
    if (m_loading) return; // the plain tile until the picture is ready
    paintDocumentBody(p);
}

QList<QRectF> AttachmentBox::nameLineRects(qreal lineHeight) const {
    // A line that reaches down to the share button starts right of it, so
    // the name never runs under the button.
    const qreal firstTop = 16 + kIconSize + 8;
    const qreal clearLeft = kButtonInset + AttachmentCircleButton::kDiameter + 4;
    QList<QRectF> rects;
    for (int i = 0; i < kNameLines; ++i) {
        const qreal y = firstTop + i * lineHeight;
        const bool besideButton = m_share && y + lineHeight > m_share->y();
        const qreal left = besideButton ? clearLeft : 6;
        rects << QRectF(left, y, width() - 6 - left, lineHeight);
    }
    return rects;
}

void AttachmentBox::paintDocumentBody(QPainter& p) {
    const QColor ink = palette().color(QPalette::Text);
    // nameLineRects has the same 16 and 8 written into its first line's top, so icon and name only
    // stay in step if both places change together.
    const qreal top = 16;
    paintDocumentIcon(p, QRectF((width() - kIconSize) / 2.0, top, kIconSize, kIconSize), m_icon, ink);

    QFont font = this->font();
    font.setPointSize(kNamePointSize);
    p.setFont(font);
    p.setPen(ink);
    const QFontMetricsF metrics(font);
    const qreal firstTop = top + kIconSize + 8;
    const QList<QRectF> boxes = nameLineRects(metrics.height());
    QList<qreal> widths;
    for (const QRectF& box : boxes) widths << box.width();
    // Wrapping uses the widths of the very boxes the lines are drawn in, so a line shortened for
    // the share button is also broken or cut earlier. The font must be the one set on the painter,
    // or the measured widths would not match.
    const QStringList lines = wrapElided(m_fileName, font, widths, kNameLines);
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(boxes.value(i, QRectF(6, firstTop + i * metrics.height(), width() - 12, metrics.height())),
                   Qt::AlignHCenter | Qt::AlignTop, lines[i]);
}

} // namespace velkaris
