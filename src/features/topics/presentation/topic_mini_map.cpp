// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "topic_mini_map.h"

#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velkaris {

namespace topic_mini_map_detail {

// Draws a topic's name surrounded by its most used tags. setTopic stores the data and relayout
// turns it into placed nodes, again on each resize because positions depend on the widget's size.
// Painting only reads those nodes, and this helper draws both tags and name as rounded labels
// centred on a point.
void paintMiniMapNode(QPainter& p, const QString& text, const QPointF& at, double scale, const QColor& fill,
                      const QColor& ink, const QFont& base) {
    QFont font = base;
    // Rounded to whole pixels and kept at 1 or more, since Qt rejects a pixel size of 0. Scale
    // 0.82 gives 9 pixels, 1.08 gives 12.
    font.setPixelSize(std::max(1, int(std::lround(11 * scale))));
    font.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(font);
    // Elided before measuring, so the box fits the shortened text and stays about 120 wide at
    // most: 104 plus 16 of padding.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, TopicMiniMap::kMaxLabelWidth);
    const double tw = metrics.horizontalAdvance(shown), th = metrics.height();
    const QRectF box(at.x() - (tw + 16) / 2, at.y() - (th + 9) / 2, tw + 16, th + 9);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 12, 12);
    p.setFont(font);
    p.setPen(ink);
    p.drawText(box, Qt::AlignCenter, shown);
}

} // namespace topic_mini_map_detail

TopicMiniMap::TopicMiniMap(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("topicMiniMap"));
    setFixedHeight(kHeight);
    // Clicks pass through to the widget beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName(tr("Mindmap for this topic"));
}

void TopicMiniMap::setTopic(const QString& name, const QStringList& tags,
                            const std::vector<QStringList>& entryTags) {
    m_name = name;
    m_tags = tags;
    m_entryTags = entryTags;
    relayout();
}

std::vector<TopicMiniMap::Node>
TopicMiniMap::layout(const QStringList& tags, const std::vector<QStringList>& entryTags, double w, double h) {
    std::vector<Node> nodes;
    // Tags are compared without regard to case, and an entry counts once per tag even if it lists
    // it twice.
    for (const QString& tag : tags) {
        const QString upper = tag.toUpper();
        int count = 0;
        for (const QStringList& own : entryTags)
            if (std::any_of(own.begin(), own.end(), [&](const QString& t) { return t.toUpper() == upper; }))
                ++count;
        nodes.push_back({tag, count, {}, 0});
    }
    // Sorting comes before the cut, so the least used tags are the ones dropped; stability keeps
    // ties in the given order.
    std::stable_sort(nodes.begin(), nodes.end(),
                     [](const Node& a, const Node& b) { return a.count > b.count; });
    if (int(nodes.size()) > kMaxTags)
        nodes.resize(kMaxTags);
    const QPointF c(w / 2, h / 2);
    // A width of 320 gives min(102.4, 102) = 102. Below a width of 188 the floor of 36 takes over,
    // so the radius can't shrink to zero or turn negative.
    const double rx = std::max(std::min(0.32 * w, w / 2 - 58), 36.0);
    const double ry = std::max(0.34 * h, 34.0);
    // Starting at 1 avoids dividing by zero when no entry carries any of the tags.
    int m = 1;
    for (const Node& n : nodes)
        m = std::max(m, n.count);
    const int n = int(nodes.size());
    for (int i = 0; i < n; ++i) {
        // The quarter turn back puts the first node at the top; y grows downwards, so the rest
        // follow clockwise. With four nodes, the second lies to the right and the third at the
        // bottom.
        const double a = i * 2 * std::numbers::pi / n - std::numbers::pi / 2;
        nodes[size_t(i)].centre = c + QPointF(rx * std::cos(a), ry * std::sin(a));
        nodes[size_t(i)].share = double(nodes[size_t(i)].count) / m;
    }
    return nodes;
}

void TopicMiniMap::relayout() {
    m_nodes = layout(m_tags, m_entryTags, width(), height());
    update();
}

void TopicMiniMap::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setAccessibleName(tr("Mindmap for this topic"));
}

void TopicMiniMap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void TopicMiniMap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QPointF c(width() / 2.0, height() / 2.0);
    // Lines go first so that the labels lie over their ends. A share of 1 gives opacity 0.30 and
    // width 1.8, a share of 0 gives 0.12 and 0.8.
    for (const Node& n : m_nodes) {
        p.setPen(QPen(withOpacity(scheme.primary, 0.12 + 0.18 * n.share), 0.8 + n.share));
        p.drawLine(c, n.centre);
    }
    // The themes have no secondary container: the secondary colour, with
    // black or white ink, whichever reads better on it.
    const QColor tagFill = withOpacity(scheme.secondary, 0.72);
    const QColor tagInk = scheme.secondary.lightnessF() > 0.6 ? QColor(Qt::black) : QColor(Qt::white);
    for (const Node& n : m_nodes)
        topic_mini_map_detail::paintMiniMapNode(p, n.tag, n.centre, 0.82 + 0.18 * n.share, tagFill, tagInk,
                                                font());
    const QColor nameFill = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
    const QColor nameInk = scheme.primaryContainer.isValid() ? scheme.onPrimaryContainer : scheme.onPrimary;
    // Painted last, so the name stays on top where labels overlap in a narrow widget.
    topic_mini_map_detail::paintMiniMapNode(p, m_name, c, 1.08, nameFill, nameInk, font());
}

} // namespace velkaris
