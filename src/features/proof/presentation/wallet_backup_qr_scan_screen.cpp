// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "wallet_backup_qr_scan_screen.h"

#include "core/blockchain/wallet_keys.h"
#include "core/router/app_router.h"
#include "core/router/screen_registry.h"
#include "platform/file_dialogs.h"
#include "shared/utils/qr_code_reader.h"
#include "shared/widgets/app_bar_title.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/back_action.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/settings_document_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

// Builds the whole screen once and leaves every text blank until `retranslate` fills it in at the
// end, so a language change needs no rebuilding. Both ways in, the pasted text and the picture,
// end in `onDetected`, which alone decides whether the screen closes.
WalletBackupQrScanScreen::WalletBackupQrScanScreen(ProviderContainer& container, QWidget* parent)
    : QWidget(parent), m_container(container) {
    setObjectName(QStringLiteral("walletBackupQrScanScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    bar->setSpacing(8);
    m_back = new BackAction(container, this);
    m_title = new AppBarTitle(QString(), this);
    bar->addWidget(m_back);
    bar->addWidget(m_title, 1);
    column->addLayout(bar);

    auto* content = new QWidget;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    m_hint = new QLabel(content);
    m_hint->setWordWrap(true);
    m_hint->setFont(kitFont(KitTextRole::titleMedium, font()));
    body->addWidget(m_hint);
    m_noCamera = new QLabel(content);
    m_noCamera->setObjectName(QStringLiteral("scanNoCamera"));
    m_noCamera->setWordWrap(true);
    body->addWidget(m_noCamera);
    m_paste = new QPlainTextEdit(content);
    m_paste->setObjectName(QStringLiteral("scanPasteField"));
    // A plain text edit would otherwise take Tab as input, and keyboard users could not get from
    // the field to the buttons.
    m_paste->setTabChangesFocus(true);
    // Four text lines plus 16 pixels: with a line spacing of 18 the field is 4 * 18 + 16 = 88
    // pixels high.
    m_paste->setFixedHeight(QFontMetrics(m_paste->font()).lineSpacing() * 4 + 16);
    body->addWidget(m_paste);
    auto* actions = new QHBoxLayout;
    actions->setSpacing(10);
    m_useText = new QPushButton(content);
    m_useText->setObjectName(QStringLiteral("scanUseText"));
    m_openPicture = new QPushButton(content);
    m_openPicture->setObjectName(QStringLiteral("scanOpenPicture"));
    actions->addWidget(m_useText);
    actions->addWidget(m_openPicture);
    actions->addStretch(1);
    body->addLayout(actions);
    body->addStretch(1);
    column->addWidget(new SettingsDocumentLayout({content}, this), 1);

    connect(m_useText, &QPushButton::clicked, this, [this] { onDetected(m_paste->toPlainText()); });
    connect(m_openPicture, &QPushButton::clicked, this, [this] {
        // The coroutine starts at once and goes on by itself after the task object is dropped, so
        // nothing here waits for the file dialog.
        auto opening = openPicture();
        Q_UNUSED(opening);
    });
    retranslate();
}

// Only the start of the text is tested, not the payload behind the prefix. The text is lowered but
// the prefixes are not, so both constants must be in lower case to match.
bool WalletBackupQrScanScreen::isValidPayload(const QString& text) {
    const QString lower = text.trimmed().toLower();
    return lower.startsWith(QLatin1String(kMnemonicPayloadPrefix)) ||
           lower.startsWith(QLatin1String(kKeyPayloadPrefix));
}

bool WalletBackupQrScanScreen::onDetected(const QString& rawText) {
    // After one acceptance even a valid payload returns false. A second `pop` would otherwise be
    // asked of the router for a screen that is already closing.
    if (m_accepted || rawText.trimmed().isEmpty()) return false;
    if (!isValidPayload(rawText)) {
        AppSnackBar::show(this, tr("Not a valid Velkaris wallet backup QR code."));
        return false;
    }
    // Set before `pop`, so that a code arriving while the screen closes is already turned away.
    m_accepted = true;
    // The result keeps its own letter case, since the lowered copy serves the prefix test alone.
    // It travels as a `QString` inside `std::any`, and the receiver has to cast to exactly that
    // type.
    m_container.read(appRouterProvider)->pop(std::any(rawText.trimmed()));
    return true;
}

// Bytes that are no picture give a null `QImage`, which goes to the reader like any other. With
// several codes in one picture only the first is tried: if it is foreign and the second is a
// backup, the user still gets the invalid-code notice.
void WalletBackupQrScanScreen::readPicture(const QByteArray& bytes) {
    const auto codes = QrCodeReader::read(QImage::fromData(bytes));
    if (codes.empty()) {
        AppSnackBar::show(this, tr("No QR code found in this picture."));
        return;
    }
    // Like a camera frame: the first code found counts.
    onDetected(QString::fromUtf8(codes.front()));
}

QCoro::Task<> WalletBackupQrScanScreen::openPicture() {
    QPointer<WalletBackupQrScanScreen> self(this);
    std::shared_ptr<FileDialogs> dialogs = m_container.read(fileDialogsProvider);
    auto picking = dialogs->openFile(this, tr("Open picture of the QR code"),
                                     {QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                                      QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")});
    // The screen can be destroyed while the dialog is open, so `self` is checked before any member
    // is touched. An empty `picked` means that no file was chosen, and nothing is shown then.
    const std::optional<PickedFile> picked = co_await std::move(picking);
    if (!self || !picked) co_return;
    QByteArray bytes = picked->bytes;
    // The picked file may come with a path and no content, and is then read here. If it cannot be
    // opened the bytes stay empty and still go to `readPicture`.
    if (bytes.isEmpty() && picked->path) {
        QFile file(*picked->path);
        if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    }
    readPicture(bytes);
}

void WalletBackupQrScanScreen::retranslate() {
    m_title->setTitle(tr("Scan QR code"));
    m_hint->setText(tr("Point the camera at the QR code on your backup PDF."));
    m_noCamera->setText(
        tr("This computer has no camera for scanning. Paste the text of the QR code, or open a picture of it."));
    m_paste->setPlaceholderText(tr("QR code text"));
    m_useText->setText(tr("Use text"));
    m_openPicture->setText(tr("Open picture…"));
}

void WalletBackupQrScanScreen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only labels, button texts and the placeholder are set again, so a text already pasted
    // survives the change of language.
    if (event->type() == QEvent::LanguageChange) retranslate();
}

void WalletBackupQrScanScreen::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), KitColorScheme::of(this).surface);
}

namespace wallet_backup_qr_scan_screen_detail {
// Registers the screen's builder under its route name when static objects are initialised; a
// screen is made only when the builder is called.
const ScreenRegistry::Registration kRoute{
    "settingsIdentityWalletScan",
    [](const RouteMatch&, ProviderContainer& c) -> QWidget* { return new WalletBackupQrScanScreen(c); }};
} // namespace wallet_backup_qr_scan_screen_detail

} // namespace velkaris
