#include "topic_graph_painter.h"

#include "features/mindmap/domain/tag_graph_data.h"
#include "shared/utils/background_pool.h"
#include "shared/utils/line_clip.h"
#include "shared/utils/parts_together.h"
#include "shared/widgets/worker_picture.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

namespace velkaris {

namespace {

CanvasTextStyle topicGraphLabelStyle(bool topic, double size, double maxWidth) {
    CanvasTextStyle style;
    style.pixelSize = size;
    style.weight = topic ? 800 : 600;
    style.lineHeight = 1.05;
    style.maxWidth = maxWidth;
    style.maxLines = maxWidth > 0 ? (topic ? 3 : 2) : 0;
    style.ellipsis = true;
    style.centered = true;
    return style;
}

QRectF topicGraphReach(const TopicGraphPlacement& p, double grow) {
    return p.bounds().adjusted(-grow, -grow, grow, grow);
}

} // namespace

TopicGraphPainter::TopicGraphPainter(TopicPlacements placements, const std::vector<TopicGraphEdge>& edges)
    : m_placements(std::move(placements)) {
    if (!m_placements)
        return;
    const std::vector<TopicGraphPlacement>& all = *m_placements;
    auto shape = std::make_shared<Shape>();
    // For a repeated key the later placement wins.
    QHash<QString, int> byKey;
    byKey.reserve(qsizetype(all.size()));
    for (int i = 0; i < int(all.size()); ++i) {
        byKey.insert(all[std::size_t(i)].key, i);
        (all[std::size_t(i)].isTopic() ? shape->topicOrder : shape->entryOrder).push_back(i);
    }
    shape->edges.reserve(edges.size());
    for (const TopicGraphEdge& e : edges) {
        const QString topicKey = TopicGraphData::topicKey(e.topicUid);
        const QString entryKey = TopicGraphData::entryKey(e.entryId);
        const auto t = byKey.constFind(topicKey);
        const auto n = byKey.constFind(entryKey);
        if (t == byKey.cend() || n == byKey.cend())
            continue;
        const TopicGraphPlacement& topic = all[std::size_t(*t)];
        shape->edges.push_back(
            {topic.center, all[std::size_t(*n)].center, topicKey, entryKey, topic.colorIndex()});
    }
    m_shape = std::move(shape);
}

void TopicGraphPainter::setHighlight(std::optional<QString> key, const QStringList& cluster) {
    m_highlight = std::move(key);
    m_set = m_highlight ? QSet<QString>(cluster.begin(), cluster.end()) : QSet<QString>();
}

QColor TopicGraphPainter::mix(const QColor& surface, const QColor& color, double t) {
    auto lerp = [t](float a, float b) { return a + (b - a) * float(t); };
    return QColor::fromRgbF(lerp(surface.redF(), color.redF()), lerp(surface.greenF(), color.greenF()),
                            lerp(surface.blueF(), color.blueF()), lerp(surface.alphaF(), color.alphaF()));
}

TopicGraphPainter::FittedLabel TopicGraphPainter::fitLabel(const TopicGraphPlacement& p) {
    const bool topic = p.isTopic();
    const QString text = (topic ? p.topic->name : p.entry->label).trimmed();
    if (text.isEmpty())
        return {};
    const double w = std::max(8.0, 2 * p.halfWidth() - (topic ? 16 : 0.35 * p.size));
    const double h = std::max(8.0, 2 * p.halfHeight() - (topic ? 12 : 0.45 * p.size));
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    const QStringList words = text.split(kSpaces, Qt::SkipEmptyParts);
    double f = textStart(p);
    CanvasText layout(text, topicGraphLabelStyle(topic, f, w));
    // Without a width limit every line is measured alone, so the words one
    // per line give the widest word in one layout.
    const QString wordLines = words.join(QChar(u'\n'));
    while (f > 8) {
        // The widest word is measured only for a layout that fits otherwise:
        // most sizes tried fail on a cut line or the height first.
        if (!layout.linesCut() && layout.height() <= h &&
            CanvasText(wordLines, topicGraphLabelStyle(topic, f, 0)).width() <= w)
            break;
        f -= 0.5;
        layout = CanvasText(text, topicGraphLabelStyle(topic, f, w));
    }
    return {std::move(layout), f};
}

double TopicGraphPainter::textStart(const TopicGraphPlacement& p) {
    return p.isTopic() ? std::clamp(p.size * 0.32, 9.0, 16.0) : std::clamp(p.size * 0.38, 9.0, 12.0);
}

void TopicGraphPainter::setLabels(std::vector<FittedLabel> labels) {
    if (!m_placements || labels.size() != m_placements->size())
        return;
    m_labels = std::make_shared<const std::vector<FittedLabel>>(std::move(labels));
    m_waitForLabels = false;
}

std::vector<TopicGraphPainter::FittedLabel>
TopicGraphPainter::fitAll(const std::vector<TopicGraphPlacement>& placements, const std::atomic<bool>* cancelled) {
    // Each label on its own: a few thousand of them are shared out among
    // the background threads in parts, so the text of a new layout follows
    // its shapes in a fraction of the time one thread takes.
    std::vector<FittedLabel> out(placements.size());
    const int count = int(placements.size());
    const int parts = count >= 64 ? 16 : 1;
    runPartsTogether(backgroundPool(), parts, [&](int part) {
        const int from = int(std::int64_t(count) * part / parts), to = int(std::int64_t(count) * (part + 1) / parts);
        for (int i = from; i < to; ++i) {
            if (cancelled && cancelled->load(std::memory_order_relaxed))
                return;
            out[std::size_t(i)] = fitLabel(placements[std::size_t(i)]);
        }
    });
    return out;
}

void TopicGraphPainter::paintEdges(QPainter& painter, const QRectF& visible, double deviceScale,
                                   const QColor& surface) const {
    // Batched by colour and width. A line thinner than a device pixel is
    // drawn as a hairline with its share of the pixel's colour: it looks the
    // same, and the raster engine draws hairlines far faster.
    std::map<std::pair<QRgb, int>, QList<QLineF>> batches;
    for (const Edge& e : m_shape->edges) {
        const bool dimmed = m_highlight && (!m_set.contains(e.topicKey) || !m_set.contains(e.entryKey));
        const double width = dimmed ? kDimmedEdgeWidth : kEdgeWidth;
        QLineF segment(e.from, e.to);
        if (!clipLineToRect(segment, visible.adjusted(-width, -width, width, width)))
            continue;
        QColor color =
            mix(surface, graphPaletteColor(e.colorIndex), dimmed ? kDimmedEdgeOpacity : kEdgeOpacity);
        int widthKey = int(std::lround(width * 10));
        if (width * deviceScale < 1) {
            color = mix(surface, color, width * deviceScale);
            widthKey = 0;
        }
        batches[{color.rgb(), widthKey}].push_back(segment);
    }
    for (const auto& [key, lines] : batches) {
        // A picture on a worker no longer wanted ends here, between batches
        // and between the nodes, rather than at the end of its band.
        if (WorkerPicture::stopRequested())
            break;
        QPen pen(QColor::fromRgb(key.first), key.second / 10.0);
        pen.setCosmetic(key.second == 0);
        // Links run from centre to centre, so both ends lie under opaque
        // node shapes: flat ends look the same as round ones and stroke
        // many times faster.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLines(lines);
    }
}

void TopicGraphPainter::paintNode(QPainter& painter, int index, const QColor& surface,
                                  double deviceScale) const {
    const TopicGraphPlacement& p = (*m_placements)[std::size_t(index)];
    const QColor c = graphPaletteColor(p.colorIndex());
    const bool dimmed = isDimmed(p.key);
    const bool ringed = isHighlighted(p.key);
    const double t = dimmed ? kDimmedFill : (p.isTopic() ? 1.0 : kEntryFill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(mix(surface, c, t));
    if (p.isTopic()) {
        painter.drawRoundedRect(p.bounds(), p.cornerRadius(), p.cornerRadius());
        if (ringed) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(c, kOutlineWidth));
            painter.drawRoundedRect(p.bounds().adjusted(-2, -2, 2, 2), p.cornerRadius() + 2,
                                    p.cornerRadius() + 2);
        }
    } else {
        painter.drawEllipse(p.center, p.size, p.size);
        if (ringed) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(c, kRingWidth));
            painter.drawEllipse(p.center, p.size + 2, p.size + 2);
        }
    }
    // Text too small to read is left out; the shape keeps its colour.
    if (textStart(p) * deviceScale < kSmallestTextPixels)
        return;
    std::optional<FittedLabel> fittedNow;
    if (!m_labels) {
        if (m_waitForLabels)
            return;
        fittedNow = fitLabel(p);
    }
    const FittedLabel& fitted = fittedNow ? *fittedNow : (*m_labels)[std::size_t(index)];
    if (fitted.text.lineCount() == 0)
        return;
    QColor ink(Qt::white);
    if (dimmed)
        ink.setAlphaF(0.5f);
    fitted.text.draw(painter, p.center - QPointF(fitted.text.width() / 2, fitted.text.height() / 2), ink);
}

void TopicGraphPainter::paint(QPainter& painter, const QRectF& visible, double deviceScale,
                              const QColor& surface) const {
    if (!m_placements)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintEdges(painter, visible, deviceScale, surface);
    for (const std::vector<int>* order : {&m_shape->entryOrder, &m_shape->topicOrder}) {
        for (int i : *order) {
            if (WorkerPicture::stopRequested())
                break;
            if (topicGraphReach((*m_placements)[std::size_t(i)], 4).intersects(visible))
                paintNode(painter, i, surface, deviceScale);
        }
    }
    painter.restore();
}

} // namespace velkaris
