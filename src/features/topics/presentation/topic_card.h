#pragma once

// One card of the mind board: a topic with its kind (pinned, active or the
// day's suggestion) in its colour, the number of its entries, when it was
// last edited or read, its best entries as a list that fades out where the
// card cuts it, and a faint background picture when the topic has one. A tap
// opens the topic; small buttons star it, hide it ("Not interested") and,
// for a starred topic with duplicates, merge them.

#include "features/topics/domain/mindboard_card.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

namespace velkaris {

class ElidedLabel;
class MindboardCardBackground;
struct KitColorScheme;

class TopicCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kPreviewRowHeight = 16.5;
    static constexpr int kMaxPreviewRows = 24;
    static constexpr double kRadius = 16;
    static constexpr double kAccentWidth = 3.5;

    struct Actions {
        std::function<void()> open;
        std::function<void()> toggleStar;
        std::function<void()> dismiss;
        // Empty: no merge button.
        std::function<void()> merge;
    };

    TopicCard(MindboardCard card, Actions actions, QWidget* parent = nullptr);

    const MindboardCard& card() const { return m_card; }
    // A changed card or merge offer rebuilds the texts; the same card keeps
    // everything, the background picture included.
    void setCard(MindboardCard card, Actions actions);

    static QColor kindColor(MindboardCardKind kind, const KitColorScheme& scheme);
    QString kindLabel() const;

    QToolButton* mergeButton() const { return m_merge; }
    QToolButton* starButton() const { return m_star; }
    QToolButton* dismissButton() const { return m_dismiss; }
    QLabel* countBadge() const { return m_count; }
    QLabel* recencyLabel() const { return m_recency; }
    MindboardCardBackground* background() const { return m_background; }
    ElidedLabel* nameLabel() const { return m_name; }

    // The preview list: rows that fit into `height`, whether it is cut (and
    // fades), and the labels it shows ("—" alone when nothing is previewed).
    struct PreviewLayout {
        int lines = 0;
        bool cut = false;
        QStringList labels;
    };
    static PreviewLayout previewLayout(const MindboardCard& card, double height);
    PreviewLayout currentPreviewLayout() const;
    // The label of an entry row: trimmed title, else trimmed first line of
    // the content, else "…".
    static QString entryLabel(const EntryWithTags& entry);
    // Where the fade of a cut block of height `h` begins, as a share of `h`.
    static double fadeStart(double h);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void retranslate();
    void layoutContent();
    QColor currentKindColor() const;

    MindboardCard m_card;
    Actions m_actions;
    MindboardCardBackground* m_background;
    QWidget* m_frame;
    QLabel* m_icon;
    ElidedLabel* m_name;
    QLabel* m_chip;
    QLabel* m_count;
    QToolButton* m_merge;
    QToolButton* m_star;
    QToolButton* m_dismiss;
    QLabel* m_recency;
    QWidget* m_previews;
    bool m_pressed = false;
    bool m_hover = false;
};

} // namespace velkaris
