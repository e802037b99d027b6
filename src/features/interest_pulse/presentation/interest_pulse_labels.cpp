/*
 * Paints tag names or time labels on the same 26 px pitch as the grid, so that each label lines up
 * with its line of cells. `setRows` serves the two tag kinds and `setAxis` the time axis; both fix
 * the widget size, from which `paintEvent` works out the room for text.
 */
#include "interest_pulse_labels.h"

#include "features/mindmap/domain/tag_graph_data.h"
#include "interest_pulse_grid.h"
#include "shared/widgets/kit_theme.h"

#include <QPaintEvent>
#include <QPainter>

namespace velkaris {

InterestPulseLabels::InterestPulseLabels(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind) {}

QFont InterestPulseLabels::labelFont() const {
    QFont f = font();
    f.setPixelSize(m_kind == Kind::rowColumn ? 12 : 11);
    f.setWeight(QFont::Medium);
    return f;
}

void InterestPulseLabels::setRows(const QList<InterestPulseRow>& rows, int width, int height) {
    m_rows = rows;
    setFixedSize(width, height);
    update();
}

// The height is one pitch per label plus 8 px at the end, so 12 labels give 320 px.
void InterestPulseLabels::setAxis(const QStringList& labels) {
    m_axis = labels;
    setFixedSize(46, int(labels.size()) * InterestPulseGrid::kPitch + 8);
    update();
}

void InterestPulseLabels::paintEvent(QPaintEvent* event) {
    const QRect clip = event->rect();
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const int pitch = InterestPulseGrid::kPitch;
    if (m_kind == Kind::axisColumn) {
        QFont f = font();
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(scheme.onSurfaceVariant());
        // The text box ends 6 px before the right edge, which keeps the right-aligned labels off
        // the cells.
        for (int i = 0; i < m_axis.size(); ++i)
            p.drawText(QRectF(0, i * pitch, 46 - 6, pitch), Qt::AlignVCenter | Qt::AlignRight, m_axis[i]);
        return;
    }
    p.setFont(labelFont());
    const QFontMetricsF metrics(labelFont());
    if (m_kind == Kind::rowColumn) {
        // Starts at the first row in the repainted area: a clip top of 100 gives (100 - 22) / 26 =
        // 3, and row 3 does begin at 22 + 78 = 100. The header height must match the grid's for
        // the rows to meet.
        for (int r = std::max(0, (clip.top() - InterestPulseGrid::kHeader) / pitch); r < m_rows.size(); ++r) {
            const double top = InterestPulseGrid::kHeader + r * pitch;
            if (top > clip.bottom())
                break;
            const QColor color = graphPaletteColor(m_rows[r].colorIndex);
            p.setPen(Qt::NoPen);
            p.setBrush(color);
            p.drawEllipse(QRectF(0, top + (pitch - 8) / 2.0, 8, 8));
            p.setPen(scheme.onSurface);
            const double textWidth = width() - 8 - 6 - 8;
            p.drawText(QRectF(14, top, textWidth, pitch), Qt::AlignVCenter | Qt::AlignLeft,
                       metrics.elidedText(m_rows[r].tag, Qt::ElideRight, textWidth));
        }
        return;
    }
    // Turned to read from bottom to top, over a 16 x 3 bar in the row colour.
    for (int r = std::max(0, clip.left() / pitch); r < m_rows.size(); ++r) {
        const double left = r * pitch;
        if (left > clip.right())
            break;
        const QColor color = graphPaletteColor(m_rows[r].colorIndex);
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawRoundedRect(QRectF(left + (pitch - 16) / 2.0, height() - 4 - 3, 16, 3), 2, 2);
        // At a height of 100 the text starts at y = 86 and has 82 px, so it ends 4 px below the
        // top; longer tags are elided.
        const double free = height() - 4 - 3 - 3 - 8;
        p.save();
        // After the turn, x runs up the widget and y to the right, so left alignment puts the
        // start of the tag at the bottom and the box from -13 to 13 centres it on the column.
        p.translate(left + pitch / 2.0, height() - 4 - 3 - 3 - 4);
        p.rotate(-90);
        p.setPen(scheme.onSurface);
        p.drawText(QRectF(0, -pitch / 2.0, free, pitch), Qt::AlignVCenter | Qt::AlignLeft,
                   metrics.elidedText(m_rows[r].tag, Qt::ElideRight, free));
        p.restore();
    }
}

} // namespace velkaris
