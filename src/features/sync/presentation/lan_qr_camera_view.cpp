/*
 * Shows camera frames and searches them for QR codes. Frames travel from the camera through the
 * capture session to the sink, which hands them to onFrame; that keeps the latest picture for
 * paintEvent and, at intervals, emits what the reader finds. An error text, once set, is painted
 * instead of the picture.
 */
#include "features/sync/presentation/lan_qr_camera_view.h"

#include "shared/utils/qr_code_reader.h"

#include <QCamera>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoSink>

namespace velkaris {

// Reading a frame costs a few milliseconds; four times a second finds a code
// as soon as a person can hold it still.
constexpr int kScanIntervalMs = 250;

LanQrCameraView::LanQrCameraView(QWidget* parent) : QWidget(parent) {
    setMinimumHeight(240);
    m_camera = std::make_unique<QCamera>(QMediaDevices::defaultVideoInput());
    m_session = std::make_unique<QMediaCaptureSession>();
    // The sink is a Qt child of the widget and goes with it, while the camera and the session are
    // held by unique pointers.
    m_sink = new QVideoSink(this);
    m_session->setCamera(m_camera.get());
    m_session->setVideoSink(m_sink);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, &LanQrCameraView::onFrame);
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
        m_error = text;
        update();
    });
    m_camera->start();
}

LanQrCameraView::~LanQrCameraView() {
    if (m_camera)
        m_camera->stop();
}

bool LanQrCameraView::cameraAvailable() { return !QMediaDevices::videoInputs().isEmpty(); }

void LanQrCameraView::onFrame(const QVideoFrame& frame) {
    m_last = frame.toImage();
    update();
    // The timer is invalid until the first frame, which is therefore read at once. With a frame
    // every 33 ms the next reading comes at 264 ms. A code held in view is reported again at each
    // reading, so receivers must expect repeats.
    if (m_sinceScan.isValid() && m_sinceScan.elapsed() < kScanIntervalMs)
        return;
    m_sinceScan.start();
    const auto codes = QrCodeReader::read(m_last);
    if (!codes.empty())
        Q_EMIT detected(codes.front());
}

void LanQrCameraView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_error.isEmpty()) {
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(12, 12, -12, -12), Qt::AlignCenter | Qt::TextWordWrap, m_error);
        return;
    }
    if (m_last.isNull())
        return;
    // Cover: the frame fills the area, its overflow cut off.
    const QSize scaled = m_last.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
    // A 640 by 480 frame in an area of 400 by 240 is scaled to 400 by 300 and starts at y = -30,
    // losing 30 pixels at the top and at the bottom.
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_last);
}

} // namespace velkaris
