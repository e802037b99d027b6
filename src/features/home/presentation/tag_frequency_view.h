#pragma once

// The tag chart of the home screen's map page: every tag of the entries the
// home filter lets through, with its number of entries coloured by how
// recently they changed, as stacked bars or as a treemap (the choice is kept).
// A tap on a tag lists its entries in a sheet.

#include "core/di/provider_container.h"
#include "features/home/domain/tag_age_breakdown.h"

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace velkaris {

class RebuildWhenShown;

class PullToRefresh;
class TagAgeLegend;
class TagTreemapView;

class TagFrequencyView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFoldedRows = 20;
    static constexpr int kRevealMs = 700;
    static constexpr int kCaptionFrom = 700;
    static constexpr int kTrackHeight = 20;

    enum class State { loading, error, empty, chart };

    explicit TagFrequencyView(ProviderContainer& container, QWidget* parent = nullptr);

    State state() const { return m_state; }
    QString messageText() const;
    // The tags of the bar rows shown, in order.
    QStringList barTags() const;
    // The show-more/fewer button's text, empty when there is none.
    QString foldText() const;
    QPushButton* foldButton() const { return m_fold; }
    QString caption() const;
    bool captionShown() const;
    QString shownSelectedTag() const { return m_shownSelected; }
    TagTreemapView* treemap() const { return m_treemap; }
    TagAgeLegend* legend() const { return m_legend; }
    QToolButton* barsToggle() const;
    QToolButton* treemapToggle() const;
    double progress() const { return m_progress; }
    // Selects a tag as a tap would and opens its sheet.
    void selectTag(const TagAgeBreakdown& breakdown);
    // The bar width share of a row: min(1, total / largest) x progress.
    static double barShare(int total, int largest, double progress);

    void rebuildNow();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void startReveal();

    ProviderContainer& m_container;
    State m_state = State::loading;
    std::optional<QString> m_selected;
    QString m_shownSelected;
    bool m_expanded = false;
    double m_progress = 1;
    bool m_revealed = false;
    QVariantAnimation m_reveal;
    QTimer m_rebuild;
    RebuildWhenShown* m_whenShown = nullptr;

    TagAgeLegend* m_legend;
    QLabel* m_caption;
    QStackedLayout* m_stack;
    QWidget* m_loading;
    QLabel* m_message;
    PullToRefresh* m_barsPull;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
    QPushButton* m_fold;
    PullToRefresh* m_treemapPull;
    TagTreemapView* m_treemap;
};

} // namespace velkaris
