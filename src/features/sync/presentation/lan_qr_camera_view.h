#pragma once

// The live picture of a camera, filling its area (scaled to cover it), read
// for QR codes a few times a second. Made only when the computer has a
// camera; access and camera failures show as a line in place of the picture.

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QWidget>

#include <memory>

class QCamera;
class QMediaCaptureSession;
class QVideoFrame;
class QVideoSink;

namespace velkaris {

class LanQrCameraView : public QWidget {
    Q_OBJECT
public:
    explicit LanQrCameraView(QWidget* parent = nullptr);
    ~LanQrCameraView() override;

    static bool cameraAvailable();

Q_SIGNALS:
    // The data of the first QR code in a frame.
    void detected(const QByteArray& data);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onFrame(const QVideoFrame& frame);

    std::unique_ptr<QCamera> m_camera;
    std::unique_ptr<QMediaCaptureSession> m_session;
    QVideoSink* m_sink = nullptr;
    QImage m_last;
    QString m_error;
    QElapsedTimer m_sinceScan;
};

} // namespace velkaris
