/*
 * Lays out and paints the cells of a heat map, finds the cell under the pointer and describes the
 * filled cells to assistive technology. `setContent` stores the rows and fixes the widget size;
 * painting, hit testing and the accessible rectangles then all take a cell's place from
 * `cellRect`, so they agree in both orientations. The owner drives the entrance through the
 * function given to `setProgress`, which `paintEvent` asks for each cell it is about to draw. A
 * press and a release on the same filled cell end in `cellTapped`.
 */
#include "interest_pulse_grid.h"

#include "features/mindmap/domain/tag_graph_data.h"
#include "shared/widgets/kit_theme.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace velkaris {

namespace {
// One filled cell as an accessible button.
class InterestPulseCellAccessible : public QAccessibleInterface {
public:
    InterestPulseCellAccessible(InterestPulseGrid* grid, QAccessibleInterface* parent, int row, int bucket)
        : m_grid(grid), m_parent(parent), m_row(row), m_bucket(bucket) {}
    bool isValid() const override { return m_grid; }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_parent ? m_parent->window() : nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_parent; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && m_grid ? m_grid->cellName(m_row, m_bucket) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // Screen coordinates, as accessibility expects: the cell's rectangle is widened to whole
    // pixels and its corner mapped from the grid to the screen.
    QRect rect() const override {
        if (!m_grid)
            return {};
        const QRect local = m_grid->cellRect(m_row, m_bucket).toAlignedRect();
        return QRect(m_grid->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override { return {}; }

private:
    // Becomes null when the grid is destroyed; `isValid`, `text` and `rect` test it because an
    // assistive client may still hold this interface by then.
    QPointer<InterestPulseGrid> m_grid;
    QAccessibleInterface* m_parent;
    int m_row;
    int m_bucket;
};

class InterestPulseGridAccessible : public QAccessibleWidget {
public:
    explicit InterestPulseGridAccessible(InterestPulseGrid* grid)
        : QAccessibleWidget(grid, QAccessible::Table) {}
    int childCount() const override { return int(filled().size()); }
    // `index` counts filled cells only, in the order of `filled()`. With counts 0, 3, 0 in row 0
    // and 2, 0, 0 in row 1, child 0 is row 0, bucket 1 and child 1 is row 1, bucket 0.
    QAccessibleInterface* child(int index) const override {
        const auto cells = filled();
        if (index < 0 || index >= int(cells.size()))
            return nullptr;
        auto* self = const_cast<InterestPulseGridAccessible*>(this);
        auto* cell = new InterestPulseCellAccessible(grid(), self, cells[std::size_t(index)].first,
                                                     cells[std::size_t(index)].second);
        QAccessible::registerAccessibleInterface(cell);
        return cell;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto cells = filled();
        for (int i = 0; i < int(cells.size()); ++i)
            if (child && child->text(QAccessible::Name) ==
                             grid()->cellName(cells[std::size_t(i)].first, cells[std::size_t(i)].second))
                return i;
        return -1;
    }

private:
    InterestPulseGrid* grid() const { return static_cast<InterestPulseGrid*>(widget()); }
    // Collected anew on each call, row by row, so the children follow the latest `setContent`; an
    // index is good only until the rows change.
    std::vector<std::pair<int, int>> filled() const {
        std::vector<std::pair<int, int>> cells;
        const auto& rows = grid()->rows();
        for (int r = 0; r < rows.size(); ++r)
            for (int b = 0; b < rows[r].buckets.size(); ++b)
                if (rows[r].buckets[b].count > 0)
                    cells.push_back({r, b});
        return cells;
    }
};

// The class name has to match the one in the meta object, namespace included. Returning null for
// other objects leaves them to the remaining factories.
QAccessibleInterface* interestPulseGridAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("velkaris::InterestPulseGrid") && object && object->isWidgetType())
        return new InterestPulseGridAccessible(static_cast<InterestPulseGrid*>(object));
    return nullptr;
}
} // namespace

InterestPulseGrid::InterestPulseGrid(bool portrait, QWidget* parent) : QWidget(parent), m_portrait(portrait) {
    // A function-local static runs its initialiser once, so the factory is installed with the
    // first grid and not again for later ones.
    static const bool installed = [] {
        QAccessible::installFactory(interestPulseGridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("interestPulseGrid"));
}

// Ten rows of 12 buckets give 260 x 312 px in portrait and 312 x 282 px in landscape with the
// header. The portrait size has no room for a header, though `origin()` would still shift the
// cells down, so portrait content needs `header` false.
void InterestPulseGrid::setContent(const QList<InterestPulseRow>& rows, int maxCount, int bucketCount,
                                   QStringList axisLabels, bool header) {
    m_rows = rows;
    m_maxCount = maxCount;
    m_buckets = bucketCount;
    m_axis = std::move(axisLabels);
    m_header = header;
    const int lines = int(rows.size());
    if (m_portrait)
        setFixedSize(lines * kPitch, m_buckets * kPitch);
    else
        setFixedSize(m_buckets * kPitch, (header ? kHeader : 0) + lines * kPitch);
    update();
}

// An empty function means that every cell is drawn fully grown. The owner must call `update()`
// itself as its progress values move on.
void InterestPulseGrid::setProgress(std::function<double(int)> progress) {
    m_progress = std::move(progress);
    update();
}

// The 2 px offset centres the 22 px cell in its 26 px slot. In landscape with the header, row 1,
// bucket 3 starts at x = 3 * 26 + 2 = 80 and y = 22 + 26 + 2 = 50.
QRectF InterestPulseGrid::cellRect(int row, int bucket) const {
    const QPointF o = origin();
    const double x = m_portrait ? row * kPitch : bucket * kPitch;
    const double y = m_portrait ? bucket * kPitch : row * kPitch;
    return QRectF(o.x() + x + 2, o.y() + y + 2, kCell, kCell);
}

std::pair<int, int> InterestPulseGrid::filledCellAt(const QPointF& p) const {
    const QPointF local = p - origin();
    if (local.x() < 0 || local.y() < 0)
        return {-1, -1};
    const int a = int(local.x() / kPitch), b = int(local.y() / kPitch);
    const int row = m_portrait ? a : b;
    const int bucket = m_portrait ? b : a;
    if (row < 0 || row >= m_rows.size() || bucket < 0 || bucket >= m_rows[row].buckets.size())
        return {-1, -1};
    // The division finds the slot, including the gap around the cell; this test turns down points
    // in the gap and cells without entries.
    if (!cellRect(row, bucket).contains(p) || m_rows[row].buckets[bucket].count < 1)
        return {-1, -1};
    return {row, bucket};
}

// Any filled cell gets at least 0.22, so a single entry stays visible beside a large maximum. With
// a maximum of 10, a count of 1 gives 0.298, 5 gives 0.61 and 10 gives 1; empty cells give 0.
double InterestPulseGrid::strength(int count, int maxCount) {
    if (maxCount < 1 || count < 1)
        return 0;
    return double(count) / maxCount * 0.78 + 0.22;
}

// The curve rises above 1 before it settles, so a cell briefly grows past 22 px. The lower bound
// of 0.01 keeps its size above zero at the very start.
double InterestPulseGrid::entranceScale(double progress) {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.175, 0.885), QPointF(0.32, 1.275), QPointF(1, 1));
        return c;
    }();
    return std::max(0.01, curve.valueForProgress(std::clamp(progress, 0.0, 1.0)));
}

// The bounds check matters for accessible cells, which keep their row and bucket numbers after
// `setContent` may have brought fewer of them.
QString InterestPulseGrid::cellName(int row, int bucket) const {
    if (row < 0 || row >= m_rows.size() || bucket < 0 || bucket >= m_rows[row].buckets.size())
        return QString();
    return m_rows[row].tag + QStringLiteral(": ") + QString::number(m_rows[row].buckets[bucket].count);
}

void InterestPulseGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QRectF clip = QRectF(event->rect()).adjusted(-2, -2, 2, 2);
    if (m_header && !m_portrait) {
        QFont f = font();
        f.setPixelSize(9);
        p.setFont(f);
        p.setPen(scheme.onSurfaceVariant());
        for (int b = 0; b < m_buckets && b < m_axis.size(); ++b)
            if (!m_axis[b].isEmpty())
                p.drawText(QRectF(b * kPitch, 0, kPitch, kHeader), Qt::AlignCenter, m_axis[b]);
    }
    const QColor empty = withOpacity(scheme.highestContainerOrSurface(), 0.5);
    p.setPen(Qt::NoPen);
    // Only the cells in view: the index ranges the clip covers.
    const QRectF local = clip.translated(-origin());
    const int firstA = std::max(0, int(std::floor(local.left() / kPitch)));
    const int lastA = int(std::floor(local.right() / kPitch));
    const int firstB = std::max(0, int(std::floor(local.top() / kPitch)));
    const int lastB = int(std::floor(local.bottom() / kPitch));
    // Line by line across the widget, each line's cells blended in one step.
    for (int line = firstB; line <= lastB; ++line) {
        const double top = origin().y() + line * kPitch;
        // Each line's `draw` calls must lie between `beginRun` and `endRun`; the rectangle covers
        // the line's 26 px slot with 2 px to spare above and below.
        m_stamps.beginRun(p, QRectF(clip.left(), top - 2, clip.width(), kPitch + 4));
        for (int across = firstA; across <= lastA; ++across) {
            const int r = m_portrait ? across : line;
            const int b = m_portrait ? line : across;
            // The upper indices are not limited to the content, and rows may differ in length, so
            // cells past the end are skipped here.
            if (r >= m_rows.size() || b >= m_rows[r].buckets.size())
                continue;
            QRectF cell = cellRect(r, b);
            const int count = m_rows[r].buckets[b].count;
            // Cells are numbered row by row in both orientations: with 12 buckets, row 2, bucket 3
            // is 27. The progress function has to use the same numbering.
            const double progress = m_progress ? m_progress(b + r * m_buckets) : 1.0;
            if (progress <= 0)
                continue;
            // Scaled about its centre, so the cell grows in place. A finished cell keeps the exact
            // rectangle from `cellRect`.
            if (progress < 1) {
                const double s = entranceScale(progress);
                const QPointF c = cell.center();
                cell = QRectF(c.x() - kCell * s / 2, c.y() - kCell * s / 2, kCell * s, kCell * s);
            }
            // The cell's own opacity folded into its colour: one plain fill.
            QColor fill = count > 0 ? withOpacity(graphPaletteColor(m_rows[r].colorIndex),
                                                  std::clamp(strength(count, m_maxCount), 0.0, 1.0))
                                    : empty;
            fill.setAlphaF(fill.alphaF() * float(std::clamp(progress, 0.0, 1.0)));
            // The corner shrinks with the cell, so a half-grown one of 11 px gets a radius of 2.5
            // and keeps its shape.
            const double radius = kRadius * cell.width() / kCell;
            m_stamps.draw(p, cell.center(), cell.width(), radius, fill, progress >= 1);
        }
        m_stamps.endRun(p);
    }
}

void InterestPulseGrid::mousePressEvent(QMouseEvent* event) {
    m_pressAt = event->position();
    m_pressed = event->button() == Qt::LeftButton ? filledCellAt(event->position()) : std::pair{-1, -1};
    QWidget::mousePressEvent(event);
}

// A tap needs the release within 12 px of the press and on the same filled cell, which keeps drags
// from opening a cell: a move of 9 px both ways is about 12.7 px and does not count. `m_pressed`
// is cleared before the signal, so no old press is left while its receivers run.
void InterestPulseGrid::mouseReleaseEvent(QMouseEvent* event) {
    const auto pressed = m_pressed;
    m_pressed = {-1, -1};
    const QPointF moved = event->position() - m_pressAt;
    if (pressed.first >= 0 && std::hypot(moved.x(), moved.y()) <= 12 &&
        filledCellAt(event->position()) == pressed)
        Q_EMIT cellTapped(pressed.first, pressed.second);
    QWidget::mouseReleaseEvent(event);
}

} // namespace velkaris
