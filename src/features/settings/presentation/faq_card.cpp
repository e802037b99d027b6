/*
 * Builds a clickable question with its answer beneath it, wrapped in a document card. The
 * constructor sets up the closed state by hand, with the answer hidden and the expand_more icon,
 * to match the initial false of m_open. From then on toggle() changes flag, visibility and icon
 * together, so a new way to open a card should go through it.
 */
#include "faq_card.h"

#include "reading_page_blocks.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/settings_document_card.h"

#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace velkaris {

FaqCard::FaqCard(const QString& question, const QString& answer, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(4);
    m_header = new QToolButton(inner);
    m_header->setObjectName(QStringLiteral("faqQuestion"));
    m_header->setText(question);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setAutoRaise(true);
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont f = kitFont(KitTextRole::bodyMedium, font());
    f.setWeight(QFont::DemiBold);
    m_header->setFont(f);
    m_header->setStyleSheet(QStringLiteral("QToolButton { border: none; text-align: left; padding: 8px 0; }"));
    // Parented to the card only for the moment; the column moves it into inner below. The explicit
    // hide() survives that move and keeps the answer hidden when the card is first shown.
    m_answer = ReadingPageBlocks::paragraph(answer, this);
    m_answer->setObjectName(QStringLiteral("faqAnswer"));
    m_answer->hide();
    column->addWidget(m_header);
    column->addWidget(m_answer);
    outer->addWidget(new SettingsDocumentCard(inner));
    m_header->setIcon(FontIcon::icon(u"expand_more", KitColorScheme::of(this).onSurfaceVariant()));
    connect(m_header, &QToolButton::clicked, this, [this] { toggle(); });
}

QString FaqCard::question() const { return m_header->text(); }

// The icon is drawn anew with the current scheme colour each time, not just swapped.
void FaqCard::toggle() {
    m_open = !m_open;
    m_answer->setVisible(m_open);
    m_header->setIcon(FontIcon::icon(m_open ? u"expand_less" : u"expand_more",
                                     KitColorScheme::of(this).onSurfaceVariant()));
}

} // namespace velkaris
