/*
 * Lays out a bordered card with an icon row above a column of widgets supplied by the caller, and
 * takes its colours from the current colour scheme. The labels start empty; the owner fills them
 * through setTexts and does so again after a language change. restyle runs at the end of
 * construction and again on a palette change.
 */
#include "sync_method_card.h"

#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velkaris {

SyncMethodCard::SyncMethodCard(QString icon, QList<QWidget*> body, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_iconName(std::move(icon)) {
    setObjectName(QStringLiteral("syncMethodCard"));
    // A QWidget subclass without its own paintEvent draws no style sheet border unless this is
    // set.
    setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(22, 22);
    head->addWidget(m_icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new QLabel(this);
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    texts->addWidget(m_title);
    texts->addWidget(m_description);
    head->addLayout(texts, 1);
    if (trailing)
        head->addWidget(trailing, 0, Qt::AlignTop);
    column->addLayout(head);
    for (QWidget* part : body) {
        // The card becomes the owner, so callers can create the body widgets without a parent.
        part->setParent(this);
        column->addWidget(part);
    }
    restyle();
}

void SyncMethodCard::setTexts(const QString& title, const QString& description) {
    m_title->setText(title);
    m_description->setText(description);
}

void SyncMethodCard::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_icon->setPixmap(FontIcon::pixmap(m_iconName, 22, scheme.primary, devicePixelRatioF()));
    // Selecting by object name keeps the border off the child widgets.
    setStyleSheet(QStringLiteral("QWidget#syncMethodCard { border: 1px solid %1; border-radius: 12px; }")
                      .arg(scheme.outlineVariant().name()));
    // The application's style sheet sets label fonts and colours.
    m_title->setStyleSheet(QStringLiteral("font-weight: 600;"));
    m_description->setStyleSheet(QStringLiteral("color: %1;").arg(scheme.onSurfaceVariant().name()));
    m_description->setFont(kitFont(KitTextRole::bodySmall, font()));
}

void SyncMethodCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

} // namespace velkaris
