// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "map_tab_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

// Centres a notice above two buttons that lead to the other views. The texts are set at the end,
// once the label and both buttons exist; calling `retranslate` from here works because it uses
// `tr` and no method of a derived class.
MapTabView::MapTabView(bool isActive, std::function<void()> onGoToCloud, std::function<void()> onGoToList,
                       QWidget* parent)
    : QWidget(parent), m_active(isActive) {
    setObjectName(QStringLiteral("mapTabView"));
    auto* column = new QVBoxLayout(this);
    column->addStretch(1);
    m_text = new QLabel(this);
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    // Created without a parent; `addLayout` below hands it to the column.
    auto* links = new QHBoxLayout;
    links->addStretch(1);
    m_cloud = new QPushButton(this);
    m_cloud->setObjectName(QStringLiteral("mapTabToCloud"));
    m_list = new QPushButton(this);
    m_list->setObjectName(QStringLiteral("mapTabToList"));
    links->addWidget(m_cloud);
    links->addWidget(m_list);
    links->addStretch(1);
    column->addLayout(links);
    column->addStretch(1);
    // Each lambda keeps its own copy of the callback. An empty `std::function` throws when called,
    // hence the test, and such a button does nothing.
    connect(m_cloud, &QPushButton::clicked, this, [onGoToCloud] {
        if (onGoToCloud) onGoToCloud();
    });
    connect(m_list, &QPushButton::clicked, this, [onGoToList] {
        if (onGoToList) onGoToList();
    });
    retranslate();
}

void MapTabView::retranslate() {
    m_text->setText(tr("The graphs and tag charts are not available yet."));
    m_cloud->setText(tr("Word cloud"));
    m_list->setText(tr("Entry list"));
}

// Qt sends this event when a translator is installed or removed, and the texts set earlier do not
// follow by themselves.
void MapTabView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

} // namespace velkaris
