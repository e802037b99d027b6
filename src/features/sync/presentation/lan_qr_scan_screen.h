#pragma once

// The page that reads the host's pairing code. With a camera it shows the
// live picture and reads every code it sees; every computer can also take
// the pairing text the host's dialog copies, pasted here, or a picture of
// the code opened from a file. All three go through the same checks: a text
// that is not a version-2 pairing code, or an expired one, leaves the page
// open with its notice; the first good one closes it with the payload, once.
//
// The sync screen's Wi-Fi card opens it with `scan`, which gives the payload,
// or none when the person goes back.

#include "core/di/provider_container.h"
#include "features/sync/domain/lan_qr_payload.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace velkaris {

class AppBarTitle;
class AppRouter;
class BackAction;
class LanQrCameraView;

class LanQrScanScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kLocation = "/settings/sync/scan";

    explicit LanQrScanScreen(ProviderContainer& container, QWidget* parent = nullptr);

    // Pushes the page and waits for it to close.
    static QCoro::Task<std::optional<LanQrPayload>> scan(AppRouter& router);

    // One text read from a code or pasted; closes the page when it is a
    // good code. Further texts after that are ignored.
    void onDetect(const QString& text);
    bool handled() const { return m_handled; }

    QPlainTextEdit* pairingTextField() const { return m_paste; }
    QPushButton* useTextButton() const { return m_useText; }
    QPushButton* openPictureButton() const { return m_openPicture; }
    QLabel* cameraNote() const { return m_note; }

    // Reads the codes of a picture as a camera frame would be read.
    void detectInImage(const QImage& image);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QCoro::Task<> openPicture();
    void showInvalid();
    void showExpired();

    ProviderContainer& m_container;
    bool m_handled = false;
    bool m_hasCamera = false;
    BackAction* m_back = nullptr;
    AppBarTitle* m_title = nullptr;
    LanQrCameraView* m_camera = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_pasteLabel = nullptr;
    QPlainTextEdit* m_paste = nullptr;
    QPushButton* m_useText = nullptr;
    QPushButton* m_openPicture = nullptr;
};

} // namespace velkaris
