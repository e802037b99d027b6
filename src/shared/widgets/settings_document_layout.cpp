/*
 * Builds a vertically scrolling page around a centred column of limited width and keeps the page's
 * margins in step with the top-level window. The constructor nests page, row and column once and
 * stacks the given widgets in the column. After that relayout picks the margins, at construction
 * and again on each resize and show.
 */
#include "shared/widgets/settings_document_layout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace velkaris {

SettingsDocumentLayout::SettingsDocumentLayout(QList<QWidget*> children, QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* page = new QWidget(this);
    m_pageLayout = new QVBoxLayout(page);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(page);
    m_column->setMaximumWidth(kMaxColumnWidth);
    m_column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_columnLayout = new QVBoxLayout(m_column);
    m_columnLayout->setContentsMargins(0, 0, 0, 0);
    m_columnLayout->setSpacing(0);
    // Adding a child to the column's layout makes the column its parent, so the column deletes it.
    for (QWidget* child : children)
        m_columnLayout->addWidget(child);
    // The column takes all the width up to its maximum; what is left is split
    // evenly on both sides, which centres it.
    row->addStretch(1);
    row->addWidget(m_column, 1000);
    row->addStretch(1);
    m_pageLayout->addLayout(row);
    m_pageLayout->addStretch(1);
    setWidget(page);
    relayout();
}

// At 840 the side margins leave 840 - 80 = 760, still enough for the full 720 column; at 839 the
// narrow set applies.
QMargins SettingsDocumentLayout::marginsFor(int windowWidth) {
    return windowWidth >= kWideWindow ? QMargins(40, 32, 40, 56) : QMargins(20, 20, 20, 36);
}

QMargins SettingsDocumentLayout::currentMargins() const {
    return m_pageLayout->contentsMargins();
}

void SettingsDocumentLayout::relayout() {
    // The window's width decides, not this widget's, so a narrow pane inside a wide window still
    // gets the wide margins.
    const int windowWidth = window() ? window()->width() : width();
    const QMargins margins = marginsFor(windowWidth);
    if (m_pageLayout->contentsMargins() != margins)
        m_pageLayout->setContentsMargins(margins);
}

void SettingsDocumentLayout::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    relayout();
}

void SettingsDocumentLayout::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // The widget may have been put into another window since the constructor measured, so the
    // margins are chosen again.
    relayout();
}

} // namespace velkaris
