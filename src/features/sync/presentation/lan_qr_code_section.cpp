/*
 * Draws a pairing payload as a QR code and offers the same text for copying. The constructor
 * renders the code once and builds either the picture or the error text around the outcome, which
 * also decides whether copying is possible. Translated texts are set in a separate step that runs
 * again when the language changes.
 */
#include "lan_qr_code_section.h"

#include "shared/utils/qr_code_image.h"
#include "shared/widgets/app_snack_bar.h"
#include "shared/widgets/kit_theme.h"

#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

LanQrCodeSection::LanQrCodeSection(LanQrPayload payload, QString errorText, QWidget* parent)
    : QWidget(parent), m_payload(std::move(payload)), m_errorText(std::move(errorText)) {
    setObjectName(QStringLiteral("lanQrCodeSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QFont small = kitFont(KitTextRole::bodySmall, font());

    m_caption = new QLabel(this);
    m_caption->setFont(small);
    m_caption->setAlignment(Qt::AlignHCenter);
    m_caption->setWordWrap(true);
    column->addWidget(m_caption);

    // White under the code in both looks: scanners need the contrast.
    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("lanQrBox"));
    // The selector names the box, so the background does not spread to the label inside it.
    box->setStyleSheet(QStringLiteral("#lanQrBox { background: white; border-radius: 8px; }"));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    m_code = new QLabel(box);
    m_code->setObjectName(QStringLiteral("lanQrCode"));
    m_code->setAlignment(Qt::AlignCenter);
    boxLayout->addWidget(m_code);
    // An empty result means no code could be drawn; the same outcome is kept in m_hasCode for the
    // copy button.
    const auto image = QrCodeImage::render(m_payload.toJsonString(), kCodeWidth, kQuietMargin);
    m_hasCode = image.has_value();
    if (image) {
        m_code->setPixmap(QPixmap::fromImage(*image));
        box->setFixedSize(kCodeWidth, kCodeWidth);
    } else {
        m_code->setFont(small);
        m_code->setWordWrap(true);
        // The box stays white in a dark look too, where the theme's light text could not be read.
        m_code->setStyleSheet(QStringLiteral("color: black;"));
        m_code->setText(m_errorText);
        // Fixes the width alone, so that a wrapped error text can take the height it needs; the
        // code above gets a full square.
        box->setFixedWidth(kCodeWidth);
    }
    column->addWidget(box, 0, Qt::AlignHCenter);

    m_label = new QLabel(m_payload.deviceLabel, this);
    m_label->setFont(small);
    m_label->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_label);

    m_copy = new QPushButton(this);
    m_copy->setObjectName(QStringLiteral("lanCopyPairingText"));
    m_copy->setFlat(true);
    m_copy->setEnabled(m_hasCode);
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // The text is made from the payload by the same call that fed the QR code, so both carry
        // the same content.
        QGuiApplication::clipboard()->setText(QString::fromUtf8(m_payload.toJsonString()));
        AppSnackBar::show(this, tr("Pairing text copied."));
    });
    column->addWidget(m_copy, 0, Qt::AlignHCenter);
    // Must come after the caption and the copy button exist, since it uses both.
    retranslate();
}

void LanQrCodeSection::retranslate() {
    m_caption->setText(tr("Scan this code on the other device"));
    m_copy->setText(tr("Copy pairing text"));
}

// Qt sends LanguageChange when a translator is installed or removed.
void LanQrCodeSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

} // namespace velkaris
