/*
 * Takes in a pairing code from a camera, a picture file or pasted text and hands the parsed
 * payload back to whoever opened the screen. The three ways meet in onDetect, which parses the
 * text, checks its expiry and closes the screen through the router with the payload as result. The
 * static scan method is the other end: it opens the route and unpacks that result. Text that fails
 * a check brings a notice and leaves the screen open for another try.
 */
#include "lan_qr_scan_screen.h"

#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "features/sync/presentation/lan_qr_camera_view.h"
#include "platform/file_dialogs.h"
#include "shared/utils/clock.h"
#include "shared/utils/qr_code_reader.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

LanQrScanScreen::LanQrScanScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("lanQrScanScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_back = new BackAction(m_container, this);
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(24, 8, 24, 24);
    body->setSpacing(12);
    // Asked once, here: the answer decides the layout, and retranslate uses it again to pick the
    // matching note.
    m_hasCamera = LanQrCameraView::cameraAvailable();
    if (m_hasCamera) {
        m_camera = new LanQrCameraView(this);
        connect(m_camera, &LanQrCameraView::detected, this,
                [this](const QByteArray& data) { onDetect(QString::fromUtf8(data)); });
        body->addWidget(m_camera, 1);
    }
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("lanScanNote"));
    m_note->setWordWrap(true);
    body->addWidget(m_note);
    m_pasteLabel = new QLabel(this);
    m_pasteLabel->setFont(kitFont(KitTextRole::bodySmall, font()));
    body->addWidget(m_pasteLabel);
    m_paste = new QPlainTextEdit(this);
    m_paste->setObjectName(QStringLiteral("lanPairingText"));
    m_paste->setMaximumHeight(110);
    body->addWidget(m_paste);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    m_openPicture = new QPushButton(this);
    m_openPicture->setObjectName(QStringLiteral("lanOpenPicture"));
    m_useText = new QPushButton(this);
    m_useText->setObjectName(QStringLiteral("lanUsePairingText"));
    m_useText->setDefault(true);
    actions->addWidget(m_openPicture);
    actions->addStretch(1);
    actions->addWidget(m_useText);
    body->addLayout(actions);
    // The camera view would take the spare height; without it this stretch keeps the controls at
    // the top.
    if (!m_hasCamera)
        body->addStretch(1);
    // A readable column on wide windows, centred.
    auto* page = new QWidget(this);
    page->setMaximumWidth(720);
    page->setLayout(body);
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    // The large factor gives the page nearly the whole width until it reaches its maximum of 720;
    // what is left goes to the two sides. A window 1000 wide leaves about 140 on either side.
    centred->addWidget(page, 1000);
    centred->addStretch(1);
    column->addLayout(centred, 1);

    // Trimmed because copied text often brings spaces or line ends along; an empty field then does
    // nothing in onDetect.
    connect(m_useText, &QPushButton::clicked, this, [this] { onDetect(m_paste->toPlainText().trimmed()); });
    // The task is dropped on purpose of the connection, which cannot wait; openPicture runs on by
    // itself.
    connect(m_openPicture, &QPushButton::clicked, this, [this] {
        QCoro::Task<> opening = openPicture();
        (void)opening;
    });
    retranslate();
}

// The pointer form of any_cast gives null instead of throwing when the result is empty or of
// another type, so going back without a code ends as nullopt.
QCoro::Task<std::optional<LanQrPayload>> LanQrScanScreen::scan(AppRouter& router) {
    const std::any result = co_await router.pushForResult(QString::fromLatin1(kLocation));
    if (const auto* payload = std::any_cast<LanQrPayload>(&result))
        co_return *payload;
    co_return std::nullopt;
}

// The camera reports the same code several times a second, so this must bear repeated calls. Empty
// text is ignored without a notice.
void LanQrScanScreen::onDetect(const QString& text) {
    if (m_handled || text.isEmpty())
        return;
    const std::optional<LanQrPayload> payload = LanQrPayload::tryParse(text);
    if (!payload) {
        showInvalid();
        return;
    }
    // The time comes from the container's clock, the same source that can be replaced there,
    // rather than from the system directly.
    if (payload->isExpired(m_container.read(clockProvider)->now())) {
        showExpired();
        return;
    }
    // Set before the pop, so that a frame arriving while the screen closes cannot pop a second
    // screen. The failing paths above leave it unset, which keeps the screen ready for the next
    // code.
    m_handled = true;
    m_container.read(appRouterProvider)->pop(std::any(*payload));
}

// Uses the first code when the picture holds several, and reports a picture without one as
// invalid.
void LanQrScanScreen::detectInImage(const QImage& image) {
    const auto codes = QrCodeReader::read(image);
    if (codes.empty()) {
        showInvalid();
        return;
    }
    onDetect(QString::fromUtf8(codes.front()));
}

QCoro::Task<> LanQrScanScreen::openPicture() {
    // The screen may be closed while the file dialog is open; after the wait its members may be
    // used only if this pointer is still set.
    QPointer<LanQrScanScreen> self(this);
    const auto dialogs = m_container.read(fileDialogsProvider);
    auto picking = dialogs->openFile(window(), tr("Open a picture of the QR code"),
                                     {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")});
    const std::optional<PickedFile> picked = co_await std::move(picking);
    if (!self || !picked)
        co_return;
    QImage image;
    // The picked file comes either as a path or as its bytes, so the picture is loaded from
    // whichever is there.
    if (picked->path)
        image.load(*picked->path);
    else
        image.loadFromData(picked->bytes);
    detectInImage(image);
}

void LanQrScanScreen::showInvalid() { AppSnackBar::show(this, tr("Not a valid Velkaris sync code.")); }

void LanQrScanScreen::showExpired() { AppSnackBar::show(this, tr("QR code expired. Generate a new one.")); }

// Holds the screen's fixed texts in one place, for the constructor's last step and for a change of
// language.
void LanQrScanScreen::retranslate() {
    m_title->setTitle(tr("Scan QR code"));
    m_note->setText(m_hasCamera
                        ? tr("Hold the QR code shown on the other device in front of the camera.")
                        : tr("This computer has no camera. Paste the pairing text that the other device "
                             "copies under its QR code, or open a picture of the code."));
    m_pasteLabel->setText(tr("Pairing text"));
    m_useText->setText(tr("Use pairing text"));
    m_openPicture->setText(tr("Open picture…"));
}

void LanQrScanScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

namespace lan_scan_detail {
// Stands at namespace scope, so the route is registered while the program starts. The factory runs
// later, when a screen is wanted, and takes nothing from the route match.
const ScreenRegistry::Registration kScanRoute{
    "settingsSyncScan",
    [](const RouteMatch&, ProviderContainer& container) -> QWidget* { return new LanQrScanScreen(container); }};
} // namespace lan_scan_detail

} // namespace velkaris
