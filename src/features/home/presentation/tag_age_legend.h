#pragma once

// The legend row of the tag charts: a coloured dot and a label for each age
// of the entries behind a tag (today, last week, last month, the rest),
// wrapping when narrow, and at its right end the toggle between the bar
// list and the treemap, with the present layout drawn highlighted.

#include "features/home/data/tag_chart_layout_notifier.h"
#include "features/home/domain/tag_age_palette.h"

#include <QWidget>

#include <functional>

class QToolButton;

namespace velkaris {

class FlowLayout;

class TagAgeLegend : public QWidget {
    Q_OBJECT
public:
    static constexpr double kLegendDotSize = 9;

    // `onLayout` is called with the layout of a pressed toggle button, also
    // when it is the present one.
    TagAgeLegend(TagAgePalette palette, std::function<void(TagChartLayout)> onLayout, QWidget* parent = nullptr);

    // Highlights the button of `layout`.
    void setChartLayout(TagChartLayout layout);
    TagChartLayout chartLayout() const { return m_layout; }
    // The chips' texts, in order.
    QStringList chipTexts() const;
    QToolButton* barsToggle() const { return m_barsToggle; }
    QToolButton* treemapToggle() const { return m_treemapToggle; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void paintToggle();

    TagAgePalette m_palette;
    TagChartLayout m_layout = TagChartLayout::bars;
    QWidget* m_chips;
    FlowLayout* m_chipLayout;
    QToolButton* m_barsToggle;
    QToolButton* m_treemapToggle;
};

} // namespace velkaris
