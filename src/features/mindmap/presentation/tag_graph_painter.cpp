#include "tag_graph_painter.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include "shared/utils/line_clip.h"
#include "shared/widgets/hairline_drawer.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/worker_picture.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace velkaris {

namespace {
// Three box blurs approximate a gaussian; runs on the alpha channel only.
void tagShadowBoxBlur(QImage& image, int radius) {
    if (radius < 1)
        return;
    const int w = image.width(), h = image.height();
    std::vector<int> line(std::size_t(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto px = [&](int i) -> uchar& {
                const int x = horizontal ? i : o, y = horizontal ? o : i;
                return image.scanLine(y)[x];
            };
            for (int i = 0; i < inner; ++i)
                line[std::size_t(i)] = px(i);
            int sum = 0;
            const int window = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < inner) ? line[std::size_t(i)] : 0;
            for (int i = 0; i < inner; ++i) {
                px(i) = uchar(sum / window);
                const int add = i + radius + 1, drop = i - radius;
                if (add < inner)
                    sum += line[std::size_t(add)];
                if (drop >= 0)
                    sum -= line[std::size_t(drop)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}
// Draws `image` stretched over `target` with its corners of `slice` pixels
// kept at their size and its edges and middle stretched between them. Plain
// images rather than pixmaps: the painter also draws on workers, where a
// pixmap must not outlive the application.
void tagDrawBorderImage(QPainter& painter, const QRect& target, int slice, const QImage& image) {
    const int sx[4] = {0, slice, image.width() - slice, image.width()};
    const int sy[4] = {0, slice, image.height() - slice, image.height()};
    const int tx[4] = {target.left(), target.left() + slice, target.left() + target.width() - slice,
                       target.left() + target.width()};
    const int ty[4] = {target.top(), target.top() + slice, target.top() + target.height() - slice,
                       target.top() + target.height()};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QRect to(QPoint(tx[col], ty[row]), QPoint(tx[col + 1] - 1, ty[row + 1] - 1));
            const QRect from(QPoint(sx[col], sy[row]), QPoint(sx[col + 1] - 1, sy[row + 1] - 1));
            if (to.width() > 0 && to.height() > 0 && from.width() > 0 && from.height() > 0)
                painter.drawImage(to, image, from);
        }
    }
}
} // namespace

TagGraphPainter::PillTexts::PillTexts(const TagGraphLaidOut& laidOut)
    : laidOut(laidOut), metrics(std::size_t(laidOut.nodes.size())),
      measured(std::make_unique<std::once_flag[]>(std::size_t(laidOut.nodes.size()))) {}

const TagPillMetrics& TagGraphPainter::PillTexts::at(std::size_t index) const {
    std::call_once(measured[index], [this, index] {
        const TagGraphNodePlacement& p = laidOut.nodes[qsizetype(index)];
        metrics[index] = TagPillMetrics::of(p.node.count(), p.node.name, p.fontSize);
    });
    return metrics[index];
}

TagGraphPainter::EdgeEnds::EdgeEnds(const TagGraphLaidOut& laidOut) : laidOut(laidOut) {}

const std::vector<std::pair<int, int>>& TagGraphPainter::EdgeEnds::get() const {
    std::call_once(found, [this] {
        // The layout gives each edge its ends' places; an edge made without
        // them has its ends found by name.
        const int count = int(laidOut.nodes.size());
        const auto known = [count](int index) { return index >= 0 && index < count; };
        QHash<QString, int> nodeOf;
        const auto byName = [&](const QString& name) {
            if (nodeOf.isEmpty()) {
                nodeOf.reserve(count);
                for (int i = 0; i < count; ++i)
                    nodeOf.insert(laidOut.nodes[i].node.name, i);
            }
            return nodeOf.value(name, -1);
        };
        ends.reserve(std::size_t(laidOut.edges.size()));
        for (const TagGraphEdgeLine& line : laidOut.edges)
            ends.emplace_back(known(line.fromIndex) ? line.fromIndex : byName(line.fromName),
                              known(line.toIndex) ? line.toIndex : byName(line.toName));
    });
    return ends;
}

TagGraphPainter::TagGraphPainter(const TagGraphLaidOut* laidOut) : m_laidOut(laidOut) {
    // A pill's texts are laid out when it is first drawn, which is on the
    // picture's workers: a few thousand layouts would stop the interface
    // thread for longer than a frame. The edges' ends are found there too.
    if (m_laidOut) {
        m_texts = std::make_shared<const PillTexts>(*m_laidOut);
        m_edgeEnds = std::make_shared<const EdgeEnds>(*m_laidOut);
    }
}

void TagGraphPainter::setHighlight(std::optional<QString> name, QSet<QString> connected) {
    m_highlighted = std::move(name);
    m_connected = m_highlighted ? std::move(connected) : QSet<QString>();
    // Copies made before keep the plan of their own highlight.
    m_edgePlan = std::make_shared<EdgePlanSlot>();
}

QColor TagGraphPainter::edgeColor(const TagGraphEdgeLine& line, bool faded, const QColor& surface) {
    const double a = faded ? kFadedAlpha : line.color.alphaF();
    auto mix = [a](int c, int s) { return int(std::lround(c * a + s * (1 - a))); };
    return QColor(mix(line.color.red(), surface.red()), mix(line.color.green(), surface.green()),
                  mix(line.color.blue(), surface.blue()));
}

double TagGraphPainter::edgeWidth(const TagGraphEdgeLine& line, bool faded) {
    return faded ? std::max(0.8, 0.5 * line.width) : line.width;
}

QRectF TagGraphPainter::boxOf(const TagGraphNodePlacement& p) {
    const double w = p.halfSize.width() - TagPillMetrics::kMargin;
    const double h = p.halfSize.height() - TagPillMetrics::kMargin;
    return {p.center.x() - w, p.center.y() - h, 2 * w, 2 * h};
}

std::shared_ptr<const TagGraphPainter::EdgePlan> TagGraphPainter::edgePlan(double deviceScale,
                                                                           const QColor& surface) const {
    // Every band of a picture draws with the same scale and surface: the
    // first to come makes the plan, the others take it. A plan for another
    // scale replaces it for later pictures; bands still drawing keep theirs.
    QMutexLocker lock(&m_edgePlan->mutex);
    if (m_edgePlan->plan && m_edgePlan->plan->deviceScale == deviceScale &&
        m_edgePlan->plan->surface == surface.rgb())
        return m_edgePlan->plan;
    auto plan = std::make_shared<EdgePlan>();
    plan->deviceScale = deviceScale;
    plan->surface = surface.rgb();
    // Batched by colour and width (to a twentieth of a unit). A line thinner
    // than a device pixel is drawn as a one-pixel hairline whose colour
    // keeps only its share of the pixel: it looks the same, and the raster
    // engine draws hairlines many times faster than thin wide strokes (tens
    // of thousands of lines span a fitted map of a few thousand tags).
    std::map<std::pair<QRgb, int>, std::vector<PlannedEdge>> batches;
    const auto& edges = m_laidOut->edges;
    // Which nodes the highlight keeps, asked once per node; each edge then
    // looks its two ends up by index.
    std::vector<char> kept;
    const std::vector<std::pair<int, int>>* ends = nullptr;
    if (m_highlighted) {
        kept.reserve(std::size_t(m_laidOut->nodes.size()));
        for (const TagGraphNodePlacement& p : m_laidOut->nodes)
            kept.push_back(char(m_connected.contains(p.node.name)));
        ends = &m_edgeEnds->get();
    }
    const auto dimmed = [&](int node, const QString& name) {
        return !(node >= 0 ? kept[std::size_t(node)] != 0 : m_connected.contains(name));
    };
    for (qsizetype i = 0; i < edges.size(); ++i) {
        const TagGraphEdgeLine& line = edges[i];
        bool dimmedFrom = false, dimmedTo = false;
        if (ends) {
            const auto [fromNode, toNode] = (*ends)[std::size_t(i)];
            dimmedFrom = dimmed(fromNode, line.fromName);
            dimmedTo = dimmed(toNode, line.toName);
        }
        // An edge fades when either end is dimmed.
        const bool faded = dimmedFrom || dimmedTo;
        const double width = edgeWidth(line, faded);
        QColor color = edgeColor(line, faded, surface);
        PlannedEdge planned;
        planned.index = int(i);
        planned.bounds = QRectF(line.from, line.to).normalized().adjusted(-3, -3, 3, 3);
        planned.width = width;
        if (width * deviceScale < 1) {
            color = blendColors(surface, color, width * deviceScale);
            planned.hairline = true;
            batches[{color.rgb(), 0}].push_back(planned);
            continue;
        }
        planned.dimmedFrom = dimmedFrom;
        planned.dimmedTo = dimmedTo;
        batches[{color.rgb(), int(std::lround(width * 20))}].push_back(planned);
    }
    for (auto& [key, list] : batches)
        plan->batches.push_back({key.first, key.second, std::move(list)});
    m_edgePlan->plan = plan;
    return plan;
}

void TagGraphPainter::paintEdges(QPainter& painter, const QRectF& visible, double deviceScale,
                                 const QColor& surface) const {
    // Wider lines are cut to the view and stroked with flat ends, which the
    // raster engine draws many times faster than round ones; an end shows
    // only through a dimmed pill (every pill covers its centre), and there
    // it gets its round cap as a disc.
    const std::shared_ptr<const EdgePlan> plan = edgePlan(deviceScale, surface);
    const auto& edges = m_laidOut->edges;
    // On a plain image the lines of about a device pixel are written into
    // its pixels directly, many times faster than the raster engine blends
    // them and to within a few levels of its result.
    HairlineDrawer direct(painter);
    QList<QLineF> lines;
    QList<QPointF> ends;
    for (const EdgeBatch& batch : plan->batches) {
        // A picture on a worker no longer wanted ends here, between batches
        // and between the pills, rather than at the end of its band.
        if (WorkerPicture::stopRequested())
            break;
        lines.clear();
        ends.clear();
        for (const PlannedEdge& planned : batch.edges) {
            if (!planned.bounds.intersects(visible))
                continue;
            const TagGraphEdgeLine& line = edges[planned.index];
            if (planned.hairline) {
                lines.push_back(QLineF(line.from, line.to));
                continue;
            }
            QLineF segment(line.from, line.to);
            const double w = planned.width;
            const QRectF reach = visible.adjusted(-w, -w, w, w);
            if (!clipLineToRect(segment, reach))
                continue;
            lines.push_back(segment);
            if (planned.dimmedFrom && reach.contains(line.from))
                ends.push_back(line.from);
            if (planned.dimmedTo && reach.contains(line.to))
                ends.push_back(line.to);
        }
        if (lines.isEmpty() && ends.isEmpty())
            continue;
        const QColor color = QColor::fromRgb(batch.color);
        const double width = batch.widthKey / 20.0;
        if (direct.isValid() && width * deviceScale <= kDirectLineWidth) {
            direct.draw(lines, batch.color, width * deviceScale);
        } else {
            QPen pen(color, width);
            pen.setCosmetic(batch.widthKey == 0);
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            painter.drawLines(lines);
        }
        if (!ends.isEmpty()) {
            direct.flush();
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            for (const QPointF& end : ends)
                painter.drawEllipse(end, width / 2, width / 2);
            painter.setBrush(Qt::NoBrush);
        }
    }
}

QImage TagGraphPainter::shadowSprite(int radius, QRgb color) const {
    const quint64 key = (quint64(radius) << 32) | color;
    QMutexLocker lock(&m_shadows->mutex);
    auto it = m_shadows->sprites.constFind(key);
    if (it != m_shadows->sprites.cend())
        return *it;
    // A blur radius of 8 is a gaussian of sigma about 5.1; three box passes
    // of radius 3 come close. The sprite holds a box of twice the corner
    // radius plus 2 with room for the blur, and is stretched in the middle.
    const int pad = int(std::ceil(kShadowBlur * 1.6));
    const int core = 2 * radius + 2;
    const int side = core + 2 * pad;
    QImage mask(side, side, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(pad, pad, core, core), radius, radius);
    }
    tagShadowBoxBlur(mask, 3);
    QImage tinted(side, side, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(Qt::transparent);
    {
        QPainter p(&tinted);
        QColor c = QColor::fromRgb(color);
        c.setAlphaF(float(kShadowOpacity));
        p.fillRect(tinted.rect(), c);
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    return *m_shadows->sprites.insert(key, tinted);
}

void TagGraphPainter::paintPill(QPainter& painter, std::size_t index, double deviceScale) const {
    const TagGraphNodePlacement& p = m_laidOut->nodes[qsizetype(index)];
    const TagPillMetrics& m = m_texts->at(index);
    const QRectF box = boxOf(p);
    const double f = p.fontSize;
    const bool dimmed = isDimmed(p.node.name);
    const bool highlighted = isHighlighted(p.node.name);
    painter.setOpacity(dimmed ? kDimmedOpacity : 1.0);

    const int radius = int(std::lround(std::min(f, box.height() / 2)));
    const QImage shadow = shadowSprite(radius, p.color.rgb());
    const int pad = int(std::ceil(kShadowBlur * 1.6));
    const int slice = pad + radius;
    tagDrawBorderImage(painter, box.adjusted(-pad, -pad, pad, pad).toAlignedRect(), slice, shadow);

    painter.setPen(Qt::NoPen);
    painter.setBrush(p.color);
    painter.drawRoundedRect(box, f, f);
    if (highlighted) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, kBorderWidth));
        const double inset = kBorderWidth / 2;
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), f - inset, f - inset);
    }
    // Text too small to read is left out; the box keeps the place.
    if (f * deviceScale < 3) {
        painter.setOpacity(1.0);
        return;
    }
    const double rowTop = box.top() + 0.4 * f;
    double x = box.left() + 0.7 * f;
    m.label.draw(painter, QPointF(x, rowTop + (m.rowHeight - m.label.height()) / 2), Qt::white);
    x += m.label.width() + TagPillMetrics::kGap;
    const QSizeF chip(m.count.width() + 2 * TagPillMetrics::kChipPadX,
                      m.count.height() + 2 * TagPillMetrics::kChipPadY);
    const QRectF chipRect(QPointF(x, rowTop + (m.rowHeight - chip.height()) / 2), chip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 64));
    painter.drawRoundedRect(chipRect, TagPillMetrics::kChipRadius, TagPillMetrics::kChipRadius);
    m.count.draw(painter, chipRect.topLeft() + QPointF(TagPillMetrics::kChipPadX, TagPillMetrics::kChipPadY),
                 Qt::white);
    painter.setOpacity(1.0);
}

void TagGraphPainter::paint(QPainter& painter, const QRectF& visible, double deviceScale,
                            const QColor& surface) const {
    if (!m_laidOut)
        return;
    painter.save();
    paintEdges(painter, visible, deviceScale, surface);
    // Shadows reach beyond the boxes.
    const QRectF reach = visible.adjusted(-16, -16, 16, 16);
    for (std::size_t i = 0; i < std::size_t(m_laidOut->nodes.size()); ++i) {
        if (WorkerPicture::stopRequested())
            break;
        if (!m_laidOut->nodes[qsizetype(i)].rect().intersects(reach))
            continue;
        paintPill(painter, i, deviceScale);
    }
    painter.restore();
}

} // namespace velkaris
