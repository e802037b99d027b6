#pragma once

// The body of a progress dialog: an optional heading (an icon in the primary
// colour and a title), the step timeline, and under it the rows the dialog
// fills in as the work goes on: slim bars for the running step's share and
// short lines of text. Rows start hidden; the dialog shows the ones that
// apply. A panel of fixed width can sit in a scroll area of its own, so a
// long failure text scrolls instead of growing the dialog past the window.

#include "shared/widgets/process_timeline_controller.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;

namespace velkaris {

class ProcessTimeline;

class ProcessTimelinePanel : public QWidget {
    Q_OBJECT
public:
    // The gap between the heading and the steps.
    static constexpr int kHeadingGap = 14;
    static constexpr int kBarHeight = 6;
    // A bar's range: its value is the share done in thousandths.
    static constexpr int kBarSteps = 1000;

    struct LineStyle {
        bool centred = false;
        bool small = true;
        bool wrap = true;
    };

    // `spacing`: the gap between the steps and each shown row.
    explicit ProcessTimelinePanel(QList<ProcessStepData> steps, int spacing, QWidget* parent = nullptr);

    ProcessTimeline* timeline() const { return m_timeline; }

    // Shows the icon `iconName` and `title` above the steps.
    void setHeading(const QString& iconName, const QString& title);
    QLabel* titleLabel() const { return m_title; }
    // A panel taller than it needs shares the spare height among the heading,
    // the steps and the rows; after this the heading keeps its own height and
    // the rest goes to the steps and rows.
    void giveSpareHeightToSteps();

    // `widget` above the steps, `gapBelow` pixels over them.
    void addAboveSteps(QWidget* widget, int gapBelow);
    QProgressBar* addBar();
    // A small line of text that wraps, left-aligned.
    QLabel* addLine();
    QLabel* addLine(LineStyle style);
    // Rows added later keep to the top when the panel is taller than they need.
    void addStretch();

    // Fixes the panel's width and puts it into a frameless scroll area that
    // only scrolls vertically, as wide as the panel and its edge.
    QScrollArea* placeInScrollArea(int width, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void paintIcon();
    void keepHeadingHeight();

    QVBoxLayout* m_rows;
    QWidget* m_heading = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QString m_iconName;
    bool m_spareHeightToSteps = false;
    ProcessTimeline* m_timeline;
};

} // namespace velkaris
