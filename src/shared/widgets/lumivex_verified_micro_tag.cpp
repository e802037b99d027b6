// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "lumivex_verified_micro_tag.h"

#include "shared/widgets/kit_icons.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace velkaris {

const QColor LumivexVerifiedMicroTag::kGreen = QColor(0x38, 0x8E, 0x3C);

LumivexVerifiedMicroTag::LumivexVerifiedMicroTag(OpenLink openLink, QWidget* parent)
    : QFrame(parent), m_openLink(std::move(openLink)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 7, 2);
    row->setSpacing(4);
    auto* seal = new QLabel(this);
    // Drawn for the screen's pixel ratio, while the label's fixed size stays 12 logical pixels.
    seal->setPixmap(KitIcons::pixmap(KitIcon::verified, 12, kGreen, devicePixelRatioF()));
    seal->setFixedSize(12, 12);
    row->addWidget(seal, 0, Qt::AlignVCenter);

    auto* text = new QLabel(this);
    QFont small = kitFont(KitTextRole::labelSmall, font());
    small.setPixelSize(10);
    text->setFont(small);
    text->setTextFormat(Qt::RichText);
    text->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // QLabel emits linkActivated only while it does not open links itself, and activateLink
    // depends on that signal.
    text->setOpenExternalLinks(false);
    m_text = text;
    connect(text, &QLabel::linkActivated, this, [this](const QString&) { activateLink(); });
    row->addWidget(text, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Needs m_text, so it runs only after the label has been stored.
    retranslate();
}

void LumivexVerifiedMicroTag::retranslate() {
    const QString lead = tr("verified by ");
    // The colour is set inline on the link too, since rich text would otherwise give it the
    // palette's link colour. Only the lead is translated, and it is escaped because it lands in
    // HTML.
    m_text->setText(QStringLiteral("<span style=\"color:%1\">%2</span><a href=\"%3\" "
                                   "style=\"color:%1; text-decoration:underline\">lumivex.stateless</a>")
                        .arg(kGreen.name(), lead.toHtmlEscaped(), QString::fromLatin1(BrandLinkLine::kLumivexPage)));
    setAccessibleName(lead + QStringLiteral("lumivex.stateless"));
}

void LumivexVerifiedMicroTag::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // The new text can have another width and the size policy is fixed, so the badge resizes
        // itself.
        retranslate();
        adjustSize();
    }
}

void LumivexVerifiedMicroTag::activateLink() {
    if (m_openLink) m_openLink(QString::fromLatin1(BrandLinkLine::kLumivexPage));
}

void LumivexVerifiedMicroTag::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moved in by half a pixel so that the one pixel wide outline lies on whole pixels within the
    // widget. A radius of half the height makes the ends round.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(withOpacity(kGreen, 0.55), 1.0));
    p.setBrush(withOpacity(kGreen, 0.10));
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    // QFrame paints on this widget as well, and a widget takes only one active painter at a time.
    p.end();
    QFrame::paintEvent(event);
}

} // namespace velkaris
