#pragma once

// A small map of one topic: its name in the middle and its most used tags
// (at most 8) around it on an ellipse, clockwise from the top, each joined to
// the centre by a line whose width and strength follow how many of the
// topic's entries carry the tag.

#include <QPointF>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace velkaris {

class TopicMiniMap : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 148;
    static constexpr int kMaxTags = 8;
    static constexpr double kMaxLabelWidth = 104;

    explicit TopicMiniMap(QWidget* parent = nullptr);

    // `entryTags` holds the tags of each listed entry.
    void setTopic(const QString& name, const QStringList& tags, const std::vector<QStringList>& entryTags);

    struct Node {
        QString tag;
        int count = 0;
        QPointF centre;
        // count / the largest count.
        double share = 0;
    };
    // The kept tags, most used first (ties in the given order), placed in an
    // area of w x h.
    static std::vector<Node> layout(const QStringList& tags, const std::vector<QStringList>& entryTags,
                                    double w, double h);
    const std::vector<Node>& nodes() const { return m_nodes; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relayout();

    QString m_name;
    QStringList m_tags;
    std::vector<QStringList> m_entryTags;
    std::vector<Node> m_nodes;
};

} // namespace velkaris
