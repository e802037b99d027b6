// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "word_cloud_view.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace velkaris {

WordCloudView::WordCloudView(bool isActive, QWidget* parent) : QWidget(parent), m_active(isActive) {
    setObjectName(QStringLiteral("wordCloudView"));
    auto* column = new QVBoxLayout(this);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    retranslate();
}

void WordCloudView::retranslate() { m_text->setText(tr("The word cloud is not available yet.")); }

void WordCloudView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

} // namespace velkaris
