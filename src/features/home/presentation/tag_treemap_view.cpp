// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "tag_treemap_view.h"

#include "shared/widgets/kit_theme.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace velkaris {

namespace tag_treemap_view_detail {

// Lays out and paints tags as weighted tiles and reports the tile that was tapped. New breakdowns
// or a new size run relayout, which computes the tiles and then, index for index, their labels.
// Progress steps only trigger a repaint that scales the opacities, so text is not measured again
// during an animation. Painting and hit testing both read the stored tiles, so a tap lands on what
// was last laid out.
const QColor kLabelInk(0x2A, 0x1F, 0x08);
const QColor kOtherFill(0xE3, 0xA5, 0x2E);

// Replaces the alpha of a copy, so the shared constants stay as they are. The clamp keeps products
// of opacity and progress within the range setAlphaF accepts.
QColor treemapAlpha(QColor c, double opacity) {
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

} // namespace tag_treemap_view_detail

namespace tvd = tag_treemap_view_detail;

TagTreemapView::TagTreemapView(std::function<void(const TagAgeBreakdown&)> onSelect, QWidget* parent)
    : QWidget(parent), m_onSelect(std::move(onSelect)) {
    setObjectName(QStringLiteral("tagTreemap"));
    setCursor(Qt::PointingHandCursor);
}

void TagTreemapView::setBreakdowns(std::vector<TagAgeBreakdown> breakdowns, const QString& selected) {
    m_breakdowns = std::move(breakdowns);
    m_selected = selected;
    relayout();
}

void TagTreemapView::setProgress(double p) {
    m_progress = p;
    update();
}

// Must run whenever the breakdowns, the selection or the size change: the selected tag's label is
// bold and therefore measured differently from the others.
void TagTreemapView::relayout() {
    m_tiles = TagTreemapLayout::layoutTagTreemap(m_breakdowns, QSizeF(width(), height()));
    m_labels.assign(m_tiles.size(), {});
    const QFont base = kitFont(KitTextRole::labelSmall, this->font());
    for (size_t i = 0; i < m_tiles.size(); ++i) {
        const TagTreemapTile& tile = m_tiles[i];
        // The slot stays in m_labels with size 0, so tile and label indexes keep matching and
        // painting skips the text.
        if (tile.rect.width() < 2 || tile.rect.height() < 2)
            continue;
        TileLabel& label = m_labels[i];
        label.font = base;
        label.font.setWeight(tile.breakdown.tag == m_selected ? QFont::Bold : QFont::DemiBold);
        const double w = std::max(1.0, tile.rect.width() - 2), h = std::max(1.0, tile.rect.height() - 2);
        label.size =
            std::max(1, int(std::lround(largestSingleLineFontSize(label.font, tile.breakdown.tag, h, w))));
        label.font.setPixelSize(label.size);
        label.text.setTextFormat(Qt::PlainText);
        label.text.setText(QFontMetricsF(label.font).elidedText(tile.breakdown.tag, Qt::ElideRight, w));
        // Shapes the text for the font it is drawn with; a painter with another font would make
        // QStaticText lay it out again.
        label.text.prepare(QTransform(), label.font);
    }
    update();
}

void TagTreemapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Bisects between 4 and the smaller of h and 12, measuring at rounded sizes. If 8 fits and 9 does
// not, low settles just under 8.5, which the caller rounds back to 8. If nothing fits, low stays
// at 4 and the caller's elision shortens the text.
double TagTreemapView::largestSingleLineFontSize(const QFont& font, const QString& text, double h, double w) {
    double high = std::min(h, 12.0);
    if (high < 4)
        return 4;
    double low = 4;
    QFont f = font;
    for (int i = 0; i < 10; ++i) {
        const double mid = (low + high) / 2;
        // Text is drawn at whole pixel sizes; measure at the size it would get.
        f.setPixelSize(std::max(1, int(std::lround(mid))));
        const QFontMetricsF m(f);
        if (m.horizontalAdvance(text) > w || m.height() > h)
            high = mid;
        else
            low = mid;
    }
    return low;
}

void TagTreemapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const TagAgePalette palette = TagAgePalette::standard();
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const double progress = std::clamp(m_progress, 0.0, 1.0);
    for (const TagTreemapTile& tile : m_tiles) {
        p.save();
        // A label never gets smaller than 4, so in a very thin tile it can be taller than the
        // tile; the clip keeps it off the neighbours.
        p.setClipRect(tile.rect);
        const TagAgeBreakdown& b = tile.breakdown;
        if (b.isOther) {
            p.fillRect(tile.rect, tvd::treemapAlpha(tvd::kOtherFill, kOtherOpacity * progress));
            const auto [columns, rows] =
                TagTreemapLayout::hintGridForOther(b.otherTagCount, tile.rect.size());
            if (columns * rows > 1) {
                const double cw = tile.rect.width() / columns, ch = tile.rect.height() / rows;
                // Cells lie over the base fill, 0.472 on top of 0.40 at full progress, and the
                // half-pixel inset on each side leaves a fainter line of 1 between them.
                const QColor cell =
                    tvd::treemapAlpha(tvd::kOtherFill, std::min(1.0, kOtherOpacity * 1.18) * progress);
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < columns; ++c) {
                        const QRectF box = QRectF(tile.rect.left() + c * cw, tile.rect.top() + r * ch, cw, ch)
                                               .adjusted(0.5, 0.5, -0.5, -0.5);
                        if (box.width() > 0.5 && box.height() > 0.5)
                            p.fillRect(box, cell);
                    }
            }
        } else {
            for (const TagAgeSlice& slice : TagTreemapLayout::layoutTagAgeSlices(b, tile.rect))
                p.fillRect(slice.rect, tvd::treemapAlpha(palette.of(slice.bucket), progress));
        }
        const bool selected = b.tag == m_selected;
        if (selected) {
            p.setPen(QPen(tvd::treemapAlpha(tvd::kLabelInk, 0.55 * progress), 1.25));
            p.setBrush(Qt::NoBrush);
            p.drawRect(tile.rect.adjusted(0.6, 0.6, -0.6, -0.6));
        }
        // The index comes from the tile's address, which works because the loop holds references
        // into m_tiles, not copies.
        const TileLabel* label =
            m_labels.size() == m_tiles.size() ? &m_labels[size_t(&tile - m_tiles.data())] : nullptr;
        // Labels stay out for the first fifth of the reveal, then appear at the opacity reached by
        // then.
        if (label && label->size > 0 && progress >= 0.2) {
            p.setFont(label->font);
            p.setPen(tvd::treemapAlpha(b.isOther ? scheme.onSurface : tvd::kLabelInk, progress));
            const QSizeF size = label->text.size();
            p.drawStaticText(tile.rect.center() - QPointF(size.width() / 2, size.height() / 2), label->text);
        }
        p.restore();
    }
}

void TagTreemapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (const auto tile = TagTreemapLayout::hitTestTagTreemap(m_tiles, event->position()); tile && m_onSelect)
        m_onSelect(tile->breakdown);
}

} // namespace velkaris
