#pragma once

// One attachment as a square tile: the picture itself (cropped to fill the
// tile) or a document icon with the file name, a tap anywhere to open it, and
// optional round buttons to share (bottom left) or remove (top right) it.
// Thumbnails are decoded on a worker, small, so many tiles never stall the screen.

#include "core/attachments/attachment_file_info.h"
#include "features/capture/presentation/attachment_circle_button.h"
#include "features/capture/presentation/attachment_document_icon.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>

namespace velkaris {

class AttachmentStorage;

class AttachmentBox : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onOpen;
        std::function<void()> onShare;
        std::function<void()> onRemove;
    };

    // `imageFile` may be empty; it is only read when `isImage` is set.
    AttachmentBox(bool isImage, QString fileName, QString imageFile, Actions actions, QWidget* parent = nullptr);
    // A tile for a stored attachment: image by its kind, file resolved in the folder.
    static AttachmentBox* forAttachment(const AttachmentFileInfo& info, const AttachmentStorage& storage,
                                        Actions actions, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QString fileName() const { return m_fileName; }
    AttachmentDocumentIcon documentIcon() const { return m_icon; }
    // True once the picture is decoded and drawn instead of the document body.
    bool showsThumbnail() const { return !m_thumbnail.isNull(); }
    bool isLoadingThumbnail() const { return m_loading; }
    AttachmentCircleButton* shareButton() const { return m_share; }
    AttachmentCircleButton* removeButton() const { return m_remove; }
    // Where the lines of a document's name are drawn, top to bottom.
    QList<QRectF> nameLineRects(qreal lineHeight) const;

Q_SIGNALS:
    // The thumbnail attempt ended (drawn or fallen back to the document body).
    void thumbnailSettled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void startThumbnail();
    void placeButtons();
    void paintDocumentBody(QPainter& painter);

    bool m_isImage;
    QString m_fileName;
    QString m_imageFile;
    Actions m_actions;
    AttachmentDocumentIcon m_icon;
    QImage m_thumbnail;
    bool m_loading = false;
    bool m_pressed = false;
    QPointer<AttachmentCircleButton> m_share;
    QPointer<AttachmentCircleButton> m_remove;
};

} // namespace velkaris
