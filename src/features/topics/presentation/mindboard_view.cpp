// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "mindboard_view.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

MindboardView::MindboardView(bool isActive, std::function<void()> onOpenList, QWidget* parent)
    : QWidget(parent), m_active(isActive) {
    setObjectName(QStringLiteral("mindboardView"));
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    m_list = new QPushButton(this);
    m_list->setObjectName(QStringLiteral("mindboardOpenList"));
    column->addWidget(m_list, 0, Qt::AlignCenter);
    column->addStretch(1);
    connect(m_list, &QPushButton::clicked, this, [onOpenList] {
        if (onOpenList) onOpenList();
    });
    retranslate();
}

void MindboardView::retranslate() {
    m_text->setText(tr("Topic cards are not available yet."));
    m_list->setText(tr("Entry list"));
}

void MindboardView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

} // namespace velkaris
