/*
 * Builds a centred page of two labels, a title chosen by kind above the location as selectable
 * text. The constructor lays the labels out and calls retranslate for the title, and changeEvent
 * calls it again when the application's language changes.
 */
#include "core/router/placeholder_page.h"

#include <QEvent>
#include <QVBoxLayout>

namespace velkaris {

PlaceholderPage::PlaceholderPage(Kind kind, QString routeName, QString location, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_routeName(std::move(routeName)), m_location(std::move(location)),
      m_title(new QLabel(this)), m_detail(new QLabel(this)) {
    setObjectName(QStringLiteral("placeholderPage"));
    auto* layout = new QVBoxLayout(this);
    // Equal stretches above and below keep the two labels in the vertical middle.
    layout->addStretch(1);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setObjectName(QStringLiteral("placeholderTitle"));
    QFont font = m_title->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    m_detail->setAlignment(Qt::AlignCenter);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_detail->setText(m_location);
    layout->addWidget(m_title);
    layout->addWidget(m_detail);
    layout->addStretch(1);
    retranslate();
}

void PlaceholderPage::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

// Only the title is set again, since the detail label shows the location, which has no
// translation.
void PlaceholderPage::retranslate() {
    m_title->setText(m_kind == Kind::notFound ? tr("Page not found") : tr("This screen is not available yet"));
}

} // namespace velkaris
