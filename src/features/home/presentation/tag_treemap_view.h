#pragma once

// The tags of the visible entries as a treemap: one tile per tag, its area
// following the number of entries, split into age slices; rare tags share
// one "Other" tile with a faint grid, one cell per folded tag. A tap selects
// the tag under it.

#include "features/home/domain/tag_age_palette.h"
#include "features/home/domain/tag_treemap_layout.h"

#include <QFont>
#include <QStaticText>
#include <QWidget>

#include <functional>

namespace velkaris {

class TagTreemapView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kOtherOpacity = 0.40;

    explicit TagTreemapView(std::function<void(const TagAgeBreakdown&)> onSelect, QWidget* parent = nullptr);

    void setBreakdowns(std::vector<TagAgeBreakdown> breakdowns, const QString& selected);
    // The reveal's progress, 0 to 1.
    void setProgress(double p);
    const std::vector<TagTreemapTile>& tiles() const { return m_tiles; }

    // The largest size from 4 to 12 at which `text` fits one line in w x h
    // (ten halvings); never below 4.
    static double largestSingleLineFontSize(const QFont& font, const QString& text, double h, double w);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void relayout();

    std::function<void(const TagAgeBreakdown&)> m_onSelect;
    std::vector<TagAgeBreakdown> m_breakdowns;
    std::vector<TagTreemapTile> m_tiles;
    // Per tile: the label's pixel size (0: no label), its font and its
    // elided text, found and shaped once per layout rather than on every
    // frame of the reveal.
    struct TileLabel {
        int size = 0;
        QFont font;
        QStaticText text;
    };
    std::vector<TileLabel> m_labels;
    QString m_selected;
    double m_progress = 1;
};

} // namespace velkaris
