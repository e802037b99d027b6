#pragma once

// The full-screen picture viewer: a black page with a top bar (close, file
// name, optional share action) above the zoomable picture. The picture is
// decoded no larger than twice the shown width; a picture that cannot be read
// shows "Error: " and the reason, and the top bar stays usable.

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace velkaris {

class AttachmentZoomView;

class AttachmentImageViewerScreen : public QWidget {
    Q_OBJECT
public:
    AttachmentImageViewerScreen(QString imageFile, QString fileName, std::function<void()> onShare = {},
                                QWidget* parent = nullptr);

    AttachmentZoomView* zoomView() const { return m_zoom; }
    QToolButton* shareButton() const { return m_share; }
    QToolButton* closeButton() const { return m_close; }
    QString titleText() const;
    // Width in pixels the picture was last asked for (0 before the first
    // layout). The decode itself runs off the interface thread.
    int decodedWidth() const { return m_decodedWidth; }
    bool isDecoding() const { return m_decoding; }

Q_SIGNALS:
    void closeRequested();
    // A decode finished and its picture (or its error) is shown.
    void decodeSettled();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void loadForWidth();
    void startDecode(int width);
    void retranslate();

    QString m_imageFile;
    QString m_fileName;
    std::function<void()> m_onShare;
    QLabel* m_title = nullptr;
    QToolButton* m_close = nullptr;
    QToolButton* m_share = nullptr;
    AttachmentZoomView* m_zoom = nullptr;
    int m_decodedWidth = 0;
    // One decode at a time; a wider request that arrives meanwhile runs next.
    bool m_decoding = false;
    int m_queuedWidth = 0;
};

// Shows the viewer as a modal page over the window of `context` and completes
// when it is closed (or when that window goes away).
QCoro::Task<> showAttachmentImageViewer(QWidget* context, QString imageFile, QString fileName,
                                        std::function<void()> onShare = {});

} // namespace velkaris
