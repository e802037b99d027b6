#include "interest_graph_painter.h"

#include "features/mindmap/domain/tag_graph_data.h"
#include "shared/utils/background_pool.h"
#include "shared/utils/line_clip.h"
#include "shared/utils/parts_together.h"
#include "shared/widgets/hairline_drawer.h"
#include "shared/widgets/worker_picture.h"

#include <QHash>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <unordered_map>

namespace velkaris {

namespace {
constexpr qsizetype kLinesPerStroke = 16;
// From this many tags the lines are paired up in this many parts at once.
constexpr std::size_t kLinePartNodes = 256;
constexpr int kLineParts = 16;

std::atomic<bool>& linesInParts() {
    static std::atomic<bool> inParts{true};
    return inParts;
}

CanvasTextStyle interestLabelStyle(double size, double maxWidth) {
    CanvasTextStyle style;
    style.pixelSize = size;
    style.weight = QFont::Bold;
    style.lineHeight = 1.05;
    style.maxWidth = maxWidth;
    style.maxLines = maxWidth > 0 ? 3 : 0;
    style.ellipsis = true;
    style.centered = true;
    return style;
}

QRectF interestCircleBounds(const InterestGraphPlacement& p, double grow = 0) {
    const double r = p.radius + grow;
    return {p.center.x() - r, p.center.y() - r, 2 * r, 2 * r};
}
} // namespace

InterestGraphPainter::InterestGraphPainter(InterestPlacements placements)
    : m_placements(std::move(placements)) {
    if (!m_placements)
        return;
    const std::vector<InterestGraphPlacement>& all = *m_placements;
    QHash<QString, int> byTag;
    byTag.reserve(qsizetype(all.size()));
    for (int i = 0; i < int(all.size()); ++i) {
        byTag.insert(all[std::size_t(i)].node.tag, i);
        if (all[std::size_t(i)].node.usedToday)
            m_glowing.push_back(i);
    }
    // The lines of a large graph are paired up in parts side by side (each
    // pair once, from the tag that sorts first) and joined in the order of
    // the tags they are drawn from.
    const int parts =
        all.size() >= kLinePartNodes && linesInParts().load(std::memory_order_relaxed) ? kLineParts : 1;
    std::vector<std::vector<Line>> partLines(static_cast<std::size_t>(parts));
    const auto pairUp = [&](int part) {
        const std::size_t from = all.size() * std::size_t(part) / std::size_t(parts),
                          to = all.size() * std::size_t(part + 1) / std::size_t(parts);
        std::vector<Line>& out = partLines[std::size_t(part)];
        std::size_t ties = 0;
        for (std::size_t i = from; i < to; ++i)
            ties += std::size_t(all[i].node.neighbours.size());
        out.reserve(ties / 2 + 1);
        for (std::size_t i = from; i < to; ++i) {
            const InterestGraphPlacement& p = all[i];
            int peak = 1;
            for (const InterestNeighbour& nb : p.node.neighbours)
                peak = std::max(peak, nb.shared);
            const QRgb color = graphPaletteColor(p.node.colorIndex).rgb();
            for (const InterestNeighbour& nb : p.node.neighbours) {
                const auto q = byTag.constFind(nb.tag);
                if (q == byTag.cend() || nb.tag < p.node.tag)
                    continue;
                const InterestGraphPlacement& other = all[std::size_t(*q)];
                const bool cross = other.node.community != p.node.community;
                out.push_back({p.center, other.center, color, lineStyle(cross, nb.shared, peak)});
            }
        }
    };
    if (parts > 1)
        runPartsTogether(backgroundPool(), parts, pairUp);
    else
        pairUp(0);
    std::size_t total = 0;
    for (const std::vector<Line>& part : partLines)
        total += part.size();
    auto lines = std::make_shared<std::vector<Line>>(std::move(partLines.front()));
    lines->reserve(total);
    for (std::size_t part = 1; part < partLines.size(); ++part)
        lines->insert(lines->end(), partLines[part].begin(), partLines[part].end());
    m_lines = std::move(lines);
    m_labels->fitted.resize(all.size());
}

void InterestGraphPainter::pairLinesInParts(bool inParts) {
    linesInParts().store(inParts, std::memory_order_relaxed);
}

void InterestGraphPainter::setHighlight(std::optional<QString> highlighted, QSet<QString> set) {
    m_highlighted = std::move(highlighted);
    m_set = m_highlighted ? std::move(set) : QSet<QString>();
}

InterestGraphPainter::LineStyle InterestGraphPainter::lineStyle(bool cross, int shared, int peak) {
    if (cross)
        return {kCrossOpacity, kCrossWidth};
    peak = std::max(peak, 1);
    const double x = peak > 1 ? double(shared) / peak : 1.0;
    return {0.15 + 0.35 * x, 1 + 3.5 * x};
}

double InterestGraphPainter::strength(double days, bool dimmed) {
    const double age = std::clamp(days / 30, 0.0, 1.0);
    const double s = 1 - 0.7 * age;
    return dimmed ? s * kDimmedFactor : std::clamp(s, kStrengthFloor, 1.0);
}

QColor InterestGraphPainter::mix(const QColor& surface, const QColor& color, double s) {
    auto lerp = [s](float a, float b) { return a + (b - a) * float(s); };
    return QColor::fromRgbF(lerp(surface.redF(), color.redF()), lerp(surface.greenF(), color.greenF()),
                            lerp(surface.blueF(), color.blueF()), lerp(surface.alphaF(), color.alphaF()));
}

CanvasText InterestGraphPainter::fitLabel(const QString& tag, double r) {
    const QString text = tag.trimmed();
    if (text.isEmpty())
        return {};
    const double maxWidth = 1.65 * r;
    static const QRegularExpression kSpaces(QStringLiteral("\\s+"));
    const QStringList words = text.split(kSpaces, Qt::SkipEmptyParts);
    double size = std::clamp(0.3 * r, 10.0, 16.0);
    CanvasText layout(text, interestLabelStyle(size, maxWidth));
    while (size > 8.5) {
        double widest = 0;
        for (const QString& word : words)
            widest = std::max(widest, CanvasText(word, interestLabelStyle(size, 0)).width());
        if (widest <= maxWidth && !layout.linesCut() && layout.height() <= 1.55 * r)
            break;
        size -= 0.5;
        layout = CanvasText(text, interestLabelStyle(size, maxWidth));
    }
    return layout;
}

const CanvasText& InterestGraphPainter::label(int index) const {
    // A slot is filled once and the vector never grows, so the reference
    // stays good after the lock is released.
    QMutexLocker lock(&m_labels->mutex);
    std::optional<CanvasText>& slot = m_labels->fitted[std::size_t(index)];
    if (!slot) {
        const InterestGraphPlacement& p = (*m_placements)[std::size_t(index)];
        slot = fitLabel(p.node.tag, p.radius);
    }
    return *slot;
}

std::shared_ptr<const InterestGraphPainter::LinePlan>
InterestGraphPainter::linePlan(double deviceScale, const QColor& surface) const {
    // Every band of a picture draws with the same scale and surface: the
    // first to come makes the plan, the others take it; a plan for another
    // scale replaces it for later pictures while bands still drawing keep
    // theirs. Lines are never dimmed, so a new highlight keeps the plan.
    QMutexLocker lock(&m_linePlan->mutex);
    if (m_linePlan->plan && m_linePlan->plan->deviceScale == deviceScale &&
        m_linePlan->plan->surface == surface.rgb())
        return m_linePlan->plan;
    auto plan = std::make_shared<LinePlan>();
    plan->deviceScale = deviceScale;
    plan->surface = surface.rgb();
    // Batched by colour and width (to a twentieth of a unit). A line thinner
    // than a device pixel is drawn as a one-pixel hairline with its share of
    // the pixel's colour: it looks the same and the raster engine draws
    // hairlines far faster than thin wide strokes. Every band waits for the
    // plan, and tens of thousands of lines come in far fewer styles: each
    // style's colour is mixed once.
    struct Style {
        QRgb color;
        quint64 opacityBits, widthBits;
        bool operator==(const Style&) const = default;
    };
    struct StyleHash {
        std::size_t operator()(const Style& k) const {
            return std::size_t(qHashMulti(0, k.color, k.opacityBits, k.widthBits));
        }
    };
    std::unordered_map<Style, quint64, StyleHash> keyOfStyle;
    // Colour in the high half and width key in the low: ordered as the
    // pairs of colour and width.
    std::vector<quint64> keys(m_lines->size());
    for (std::size_t i = 0; i < m_lines->size(); ++i) {
        const Line& line = (*m_lines)[i];
        const Style style{line.color, std::bit_cast<quint64>(line.style.opacity),
                          std::bit_cast<quint64>(line.style.width)};
        auto found = keyOfStyle.find(style);
        if (found == keyOfStyle.end()) {
            const double w = line.style.width;
            QColor color = mix(surface, QColor::fromRgb(line.color), line.style.opacity);
            int widthKey = int(std::lround(w * 20));
            const double deviceWidth = w * deviceScale;
            if (deviceWidth < 1) {
                color = mix(surface, color, deviceWidth);
                widthKey = 0;
            }
            found = keyOfStyle.emplace(style, (quint64(color.rgb()) << 32) | quint32(widthKey)).first;
        }
        keys[i] = found->second;
    }
    std::vector<quint64> order;
    order.reserve(keyOfStyle.size());
    for (const auto& [style, key] : keyOfStyle)
        order.push_back(key);
    std::sort(order.begin(), order.end());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    plan->batches.reserve(order.size());
    for (const quint64 key : order)
        plan->batches.push_back({QRgb(key >> 32), int(key & 0xFFFFFFFFu), {}});
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const auto at = std::lower_bound(order.begin(), order.end(), keys[i]) - order.begin();
        plan->batches[std::size_t(at)].lines.push_back(int(i));
    }
    m_linePlan->plan = plan;
    return plan;
}

void InterestGraphPainter::paintLines(QPainter& painter, const QRectF& visible, double deviceScale,
                                      const QColor& surface) const {
    const std::shared_ptr<const LinePlan> plan = linePlan(deviceScale, surface);
    // On a plain image the lines of about a device pixel are written into
    // its pixels directly, many times faster than the raster engine blends
    // them and to within a few levels of its result: thousands of lines
    // otherwise keep a new picture from the screen for a good part of a
    // second. Their flat ends are cut square as with the pen below.
    HairlineDrawer direct(painter);
    QList<QLineF> lines;
    for (const LineBatch& batch : plan->batches) {
        // A picture on a worker no longer wanted ends here, between batches
        // and between the shapes below, rather than at the end of its band.
        if (WorkerPicture::stopRequested())
            break;
        lines.clear();
        for (int i : batch.lines) {
            const Line& line = (*m_lines)[std::size_t(i)];
            const double w = line.style.width;
            QLineF segment(line.from, line.to);
            if (clipLineToRect(segment, visible.adjusted(-w, -w, w, w)))
                lines.push_back(segment);
        }
        if (lines.isEmpty())
            continue;
        const double deviceWidth = batch.widthKey == 0 ? 0 : batch.widthKey / 20.0 * deviceScale;
        if (direct.isValid() && deviceWidth <= kDirectLineWidth) {
            direct.draw(lines, batch.color, deviceWidth);
            continue;
        }
        // What is queued goes first, so lines overlap in batch order.
        direct.flush();
        QPen pen(QColor::fromRgb(batch.color), batch.widthKey / 20.0);
        pen.setCosmetic(batch.widthKey == 0);
        // Lines run from centre to centre, so their ends lie under the
        // circles: flat ends look the same and stroke ten times faster than
        // round ones.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        if (batch.widthKey == 0) {
            painter.drawLines(lines);
            continue;
        }
        // Wide lines are stroked as one outline per call, and an outline of
        // thousands of crossing lines fills very slowly: a few at a time.
        for (qsizetype i = 0; i < lines.size() && !WorkerPicture::stopRequested(); i += kLinesPerStroke)
            painter.drawLines(lines.constData() + i, int(std::min<qsizetype>(kLinesPerStroke, lines.size() - i)));
    }
}

void InterestGraphPainter::paintBase(QPainter& painter, const QRectF& visible, double deviceScale,
                                     const QColor& surface) const {
    if (!m_placements)
        return;
    painter.save();
    paintLines(painter, visible, deviceScale, surface);
    painter.setPen(Qt::NoPen);
    for (const InterestGraphPlacement& p : *m_placements) {
        if (WorkerPicture::stopRequested())
            break;
        if (!interestCircleBounds(p).intersects(visible))
            continue;
        const double s = strength(p.node.daysSinceLastUse, isDimmed(p.node.tag));
        painter.setBrush(mix(surface, graphPaletteColor(p.node.colorIndex), s));
        painter.drawEllipse(p.center, p.radius, p.radius);
    }
    painter.restore();
}

void InterestGraphPainter::paintGlow(QPainter& painter, const QRectF& visible, double deviceScale,
                                     double pulse, bool settled) {
    if (!m_placements)
        return;
    m_sprites.beginFrame();
    for (int i : m_glowing) {
        const InterestGraphPlacement& p = (*m_placements)[std::size_t(i)];
        if (!interestCircleBounds(p, InterestGlowSprites::reach(p.radius) - p.radius).intersects(visible))
            continue;
        m_sprites.draw(painter, p.center, p.radius, pulse, graphPaletteColor(p.node.colorIndex).rgb(),
                       deviceScale, settled);
    }
}

void InterestGraphPainter::paintTop(QPainter& painter, const QRectF& visible, double deviceScale) const {
    if (!m_placements)
        return;
    painter.save();
    for (int i = 0; i < int(m_placements->size()); ++i) {
        const InterestGraphPlacement& p = (*m_placements)[std::size_t(i)];
        if (WorkerPicture::stopRequested())
            break;
        if (!interestCircleBounds(p, 4).intersects(visible))
            continue;
        if (isRinged(p.node.tag)) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(graphPaletteColor(p.node.colorIndex), kRingWidth));
            painter.drawEllipse(p.center, p.radius + 2, p.radius + 2);
        }
        // Text too small to read is left out; the circle keeps its colour.
        if (std::clamp(0.3 * p.radius, 10.0, 16.0) * deviceScale < 3)
            continue;
        const CanvasText& text = label(i);
        if (text.lineCount() == 0)
            continue;
        QColor ink(Qt::white);
        if (isDimmed(p.node.tag))
            ink.setAlphaF(float(kDimmedTextOpacity));
        text.draw(painter, p.center - QPointF(text.width() / 2, text.height() / 2), ink);
    }
    painter.restore();
}

void InterestGraphPainter::paint(QPainter& painter, const QRectF& visible, double deviceScale,
                                 const QColor& surface, double pulse) {
    paintBase(painter, visible, deviceScale, surface);
    paintGlow(painter, visible, deviceScale, pulse);
    paintTop(painter, visible, deviceScale);
}

} // namespace velkaris
