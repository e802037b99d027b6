// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "proof_testnet_info_banner.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace velkaris {

namespace proof_testnet_banner_detail {
// Amber 50 under amber 900 text, framed in amber 700: the same in both
// themes, so the warning reads alike everywhere.
const QColor kBackground(0xFF, 0xF8, 0xE1);
const QColor kBorder(0xFF, 0xA0, 0x00);
const QColor kInk(0xFF, 0x6F, 0x00);
} // namespace proof_testnet_banner_detail
namespace ptbd = proof_testnet_banner_detail;

ProofTestnetInfoBanner::ProofTestnetInfoBanner(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("proofTestnetBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(18, 18);
    m_text = new QLabel(this);
    m_text->setWordWrap(true);
    m_text->setFont(kitFont(KitTextRole::bodySmall, font()));
    // The application's style sheet colours labels: the amber ink is set the
    // same way, so it holds in the dark theme too.
    m_text->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(ptbd::kInk.name()));
    row->addWidget(m_icon, 0, Qt::AlignTop);
    row->addWidget(m_text, 1);
    retranslate();
}

QString ProofTestnetInfoBanner::warningText() {
    return tr("Testnet proofs are not permanently secure. The chain can be reset and entries have no production "
              "value. Use Gnosis Chain for a durable on-chain proof.");
}

QString ProofTestnetInfoBanner::text() const { return m_text->text(); }

void ProofTestnetInfoBanner::retranslate() {
    m_icon->setPixmap(FontIcon::pixmap(QStringLiteral("info_outline"), 18, ptbd::kInk, devicePixelRatioF()));
    m_text->setText(warningText());
}

void ProofTestnetInfoBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(box, ptbd::kBackground);
    // The border mixed over the amber ground and drawn opaque.
    p.setPen(QPen(blendColors(ptbd::kBackground, ptbd::kBorder, 0.4), 1));
    p.drawPath(box);
}

void ProofTestnetInfoBanner::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

} // namespace velkaris
