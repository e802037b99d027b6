/*
 * Paints log entries as a scrolling list whose rows differ in height. New entries or a new size go
 * through relayout(), which turns wrapped line counts into the row offsets in m_tops; painting,
 * hit testing and the scroll range all read those offsets, so they must be rebuilt whenever
 * m_entries changes. Parsed columns and line counts are cached by sequence number, not by row, and
 * so survive rows moving up. m_stick follows the scroll bar and decides whether new lines pull the
 * view to the end. A clicked message is covered by a temporary text widget that closes on
 * scrolling, resizing or new entries.
 */
#include "dev_log_list.h"

#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>

namespace velkaris {

namespace dev_log_list_impl {

constexpr int kFontPixelSize = 12;
constexpr double kLineHeightFactor = 1.35;
constexpr int kVerticalPadding = 8;

// Line feeds become the layout's own line separator, so a message of several
// lines breaks where it was written.
QString layoutText(const QString& message) {
    QString text = message;
    // The pair has to go first: replaced singly, "\r\n" would become two separators and show an
    // empty line between.
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    text.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return text;
}

// Lays out `text` wrapped at `width`; lines are placed `lineHeight` apart.
int layoutLines(QTextLayout& layout, int width, int lineHeight, const QFontMetrics& metrics) {
    QTextOption option;
    // Breaks between words where possible, but splits a long word or path that has no break of its
    // own instead of letting it run out of the column.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int count = 0;
    // Centres the glyphs in the row: a font 14 px high in a 16 px line starts 1 px down.
    const double lead = (lineHeight - metrics.height()) / 2.0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The message column can come out at zero or less in a narrow viewport, so the layout gets
        // at least 1 px.
        line.setLineWidth(std::max(1, width));
        line.setPosition(QPointF(0, count * lineHeight + lead));
        ++count;
    }
    layout.endLayout();
    // Even a layout without lines takes up one row, because the time, level and tag still need it.
    return std::max(1, count);
}

} // namespace dev_log_list_impl
using namespace dev_log_list_impl;

DevLogList::DevLogList(QWidget* parent) : QAbstractScrollArea(parent) {
    setObjectName(QStringLiteral("devLogList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport fills no background and paintEvent() draws none, so the parent's surface shows
    // through.
    viewport()->setAutoFillBackground(false);
    m_font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_font.setPixelSize(kFontPixelSize);
    // The signal comes only when the value changes. Lines added at the end raise the maximum but
    // not the value, so m_stick keeps its state until setEntries() has looked at it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { rememberStick(); });
    // After the first frame the list starts at its end.
    m_jumpScheduled = true;
    // Deferred to the event loop, when the first layout has normally given the list its size. The
    // flag set above keeps setEntries() from queuing a second jump meanwhile.
    QTimer::singleShot(0, this, [this] { jumpToEnd(); });
}

// 12 px times 1.35 is 16.2, rounded to 16 px. Measuring, painting and hit testing must share this
// value or rows would drift apart.
int DevLogList::lineHeight() const { return qRound(kFontPixelSize * kLineHeightFactor); }

// What the fixed columns leave over: a viewport of 600 px gives 600 - 24 - 88 - 34 - 100 - 18 =
// 336 px. Below 264 px the result is negative, which layoutLines() absorbs.
int DevLogList::messageWidth() const {
    return viewport()->width() - 2 * kSidePadding - kTimeWidth - kLevelWidth - kTagWidth - 3 * kColumnGap;
}

// Parses on first use. The returned reference outlives later insertions, since unordered_map does
// not move its elements, but not the pruning in setEntries(). `index` must be a valid row.
const ParsedLogMessage& DevLogList::parsed(int index) const {
    const AppLogEntry& e = m_entries[std::size_t(index)];
    auto it = m_parsed.find(e.sequence);
    if (it == m_parsed.end()) it = m_parsed.emplace(e.sequence, parseLogMessage(e)).first;
    return it->second;
}

// The cached count holds only for the width in m_linesWidth; relayout() empties the cache when the
// width changes, so it has to run before counts are used at a new width.
int DevLogList::messageLines(int index) const {
    const std::int64_t sequence = m_entries[std::size_t(index)].sequence;
    if (auto it = m_lines.find(sequence); it != m_lines.end()) return it->second;
    const QString& message = parsed(index).message;
    const int width = messageWidth();
    const QFontMetrics metrics(m_font);
    int lines = 1;
    const bool breaks = message.contains(QLatin1Char('\n')) || message.contains(QLatin1Char('\r'));
    // Most lines fit in one row; only the others need a full layout.
    if (breaks || metrics.horizontalAdvance(message) > width) {
        QTextLayout layout(layoutText(message), m_font);
        lines = layoutLines(layout, width, lineHeight(), metrics);
    }
    m_lines.emplace(sequence, lines);
    return lines;
}

void DevLogList::relayout() {
    const int width = messageWidth();
    if (width != m_linesWidth) {
        m_lines.clear();
        m_linesWidth = width;
    }
    // Worked through for a one-line and a two-line entry: the tops are 8 and 8 + 16 + 6 = 30, and
    // the last element is 30 + 32 + 8 = 70, the content height.
    m_tops.assign(m_entries.size() + 1, 0);
    int top = kVerticalPadding;
    const int lh = lineHeight();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        m_tops[i] = top;
        top += messageLines(int(i)) * lh + kRowGap;
    }
    // The gap after the last row is taken back before the bottom padding is added. An empty list
    // is just the two paddings, 16 px.
    m_tops[m_entries.size()] = top - (m_entries.empty() ? 0 : kRowGap) + kVerticalPadding;
    // Comes after m_tops is complete, because a new range can show or hide the vertical bar. That
    // changes the viewport width and enters relayout() again through resizeEvent().
    updateScrollRange();
    viewport()->update();
}

void DevLogList::updateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    const int page = viewport()->height();
    bar->setPageStep(page);
    bar->setSingleStep(lineHeight() * 3);
    // Content shorter than the viewport gives the range 0 to 0, so there is nothing to scroll.
    bar->setRange(0, std::max(0, contentHeight() - page));
}

int DevLogList::messageLeft() {
    return kSidePadding + kTimeWidth + kLevelWidth + kTagWidth + 3 * kColumnGap;
}

int DevLogList::rowTop(int index) const { return m_tops[std::size_t(index)]; }

int DevLogList::rowAt(const QPoint& viewportPos) const {
    if (m_entries.empty()) return -1;
    const int y = viewportPos.y() + verticalScrollBar()->value();
    // Finds the first row starting below y; the row before it is the candidate. The last element
    // is left out because it is the total height, not a row.
    auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    if (it == m_tops.begin()) return -1;
    const int index = int(it - m_tops.begin()) - 1;
    const int bottom = m_tops[std::size_t(index)] + messageLines(index) * lineHeight();
    // The gap under a row belongs to no row. With tops 8 and 30, y = 25 lies past the first row's
    // bottom at 24 and gives -1.
    return y < bottom ? index : -1;
}

// In viewport coordinates and limited to the message column, so it serves both as click target and
// as geometry for the text widget.
QRect DevLogList::messageRect(int index) const {
    const int x = messageLeft();
    const int y = rowTop(index) - verticalScrollBar()->value();
    return QRect(x, y, messageWidth(), messageLines(index) * lineHeight());
}

void DevLogList::setEntries(std::vector<AppLogEntry> entries, DevLogFilter filter) {
    // The old filter, count and last sequence are read before they are overwritten; they decide
    // below whether the view has to move.
    const bool newFilter = filter != m_filter;
    const std::size_t oldCount = m_entries.size();
    const std::int64_t oldLast = m_entries.empty() ? -1 : m_entries.back().sequence;
    // Closed while m_selectableRow still refers to the old rows.
    closeSelectable();
    m_entries = std::move(entries);
    m_filter = filter;
    // Entries that left the list take their cached columns with them.
    if (m_parsed.size() > 2 * m_entries.size() + 64) {
        // Pruning waits until the cache is well over the list: with 100 entries it starts above
        // 264 parsed messages, so a steady flow of lines does not rebuild the map each time.
        std::unordered_map<std::int64_t, ParsedLogMessage> kept;
        for (const auto& e : m_entries) {
            if (auto it = m_parsed.find(e.sequence); it != m_parsed.end()) kept.emplace(e.sequence, std::move(it->second));
        }
        m_parsed = std::move(kept);
        m_lines.clear();
    }
    relayout();

    if (newFilter) m_stick = true;
    // Someone reading further up keeps the scroll value.
    if (!m_stick) return;
    const std::int64_t newLast = m_entries.empty() ? -1 : m_entries.back().sequence;
    // A full buffer drops a line for each one it takes, so a new last line
    // counts as a change even when the number of lines stays.
    if (!newFilter && m_entries.size() == oldCount && newLast == oldLast) return;
    // Several updates before the event loop runs share a single jump.
    if (m_jumpScheduled) return;
    m_jumpScheduled = true;
    QTimer::singleShot(0, this, [this] { jumpToEnd(); });
}

void DevLogList::rememberStick() {
    QScrollBar* bar = verticalScrollBar();
    // With a maximum of 1000, a value of 930 sticks (70 px away) and 920 does not (exactly 80).
    m_stick = bar->maximum() - bar->value() < kStickDistance;
}

void DevLogList::jumpToEnd() {
    m_jumpScheduled = false;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->maximum());
    // Set explicitly, because the bar sends no signal when it already stands at its maximum.
    m_stick = true;
}

QColor DevLogList::levelColor(LogLevel level) const {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    switch (level) {
    case LogLevel::debug: return scheme.onSurfaceVariant().isValid() ? scheme.onSurfaceVariant() : scheme.onSurface;
    case LogLevel::info: return scheme.onSurface;
    case LogLevel::warn: return scheme.tertiaryOrSecondary();
    case LogLevel::error: return scheme.error;
    }
    return scheme.onSurface;
}

QString DevLogList::timeText(const AppLogEntry& entry) const {
    return entry.time.toLocalDateTime().toString(QStringLiteral("HH:mm:ss.zzz"));
}

void DevLogList::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    if (m_entries.empty()) return;
    p.setFont(m_font);
    const QFontMetrics metrics(m_font);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QColor secondary = scheme.onSurfaceVariant();
    const int lh = lineHeight();
    const int scroll = verticalScrollBar()->value();
    const int height = viewport()->height();
    // drawText() takes the baseline, not the top: half the spare line height plus the ascent leads
    // there.
    const int baselineLead = (lh - metrics.height()) / 2 + metrics.ascent();

    auto first = std::upper_bound(m_tops.begin(), m_tops.end() - 1, scroll);
    // Starts at the row that covers the scroll position, or at row 0 while the top padding is
    // still in view. Rows above it are never visited.
    int index = first == m_tops.begin() ? 0 : int(first - m_tops.begin()) - 1;
    QFont bold = m_font;
    bold.setWeight(QFont::DemiBold);
    for (; index < int(m_entries.size()); ++index) {
        const int top = m_tops[std::size_t(index)] - scroll;
        if (top > height) break;
        const AppLogEntry& entry = m_entries[std::size_t(index)];
        const ParsedLogMessage& columns = parsed(index);
        const QColor color = levelColor(entry.level);
        int x = kSidePadding;
        const int baseline = top + baselineLead;

        p.setPen(secondary);
        p.drawText(x, baseline, timeText(entry));
        x += kTimeWidth + kColumnGap;
        p.setFont(bold);
        p.setPen(color);
        p.drawText(x, baseline, columns.level);
        p.setFont(m_font);
        x += kLevelWidth + kColumnGap;
        p.setPen(secondary);
        p.drawText(x, baseline, metrics.elidedText(columns.tag, Qt::ElideRight, kTagWidth - 4));
        x += kTagWidth + kColumnGap;

        // The text widget lies over this message; painting it as well would show the text twice
        // through the transparent background.
        if (m_selectable && m_selectableRow == index) continue;
        p.setPen(color);
        // A single row is drawn directly, without the cost of a layout on every frame.
        if (messageLines(index) == 1 && !columns.message.contains(QLatin1Char('\n'))) {
            p.drawText(x, baseline, columns.message);
        } else {
            QTextLayout layout(layoutText(columns.message), m_font);
            layoutLines(layout, messageWidth(), lh, metrics);
            layout.draw(&p, QPointF(x, top));
        }
    }
}

void DevLogList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    closeSelectable();
    // Saved first, because relayout() can move the scroll bar, whose signal rewrites m_stick.
    const bool stick = m_stick;
    relayout();
    if (stick) jumpToEnd();
}

void DevLogList::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Colours are looked up while painting, so a repaint is enough and the layout stays.
    if (event->type() == QEvent::PaletteChange) viewport()->update();
}

bool DevLogList::viewportEvent(QEvent* event) {
    // Paint passes hold back buffer notifications, so that a line logged
    // while painting does not rebuild the list in the middle of a frame.
    if (event->type() == QEvent::Paint) {
        AppLogBuffer::FrameScope frame;
        return QAbstractScrollArea::viewportEvent(event);
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// The base class would leave the viewport where it is; repainting at the new scroll value does the
// moving. The text widget was placed for the old value and has to go.
void DevLogList::scrollContentsBy(int, int) {
    closeSelectable();
    viewport()->update();
}

void DevLogList::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos);
    // Only the message column opens a text; a press on the time, level, tag or a gap closes the
    // open one instead.
    if (event->button() == Qt::LeftButton && row >= 0 && messageRect(row).contains(pos)) {
        openSelectable(row);
        return;
    }
    closeSelectable();
    QAbstractScrollArea::mousePressEvent(event);
}

void DevLogList::openSelectable(int index) {
    closeSelectable();
    // A child of the viewport, so messageRect() can be used as its geometry unchanged.
    auto* text = new QPlainTextEdit(viewport());
    text->setObjectName(QStringLiteral("devLogSelectableMessage"));
    text->setReadOnly(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setFrameShape(QFrame::NoFrame);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Without the default margin, and with the same font and wrap mode as the painted text, the
    // message stays where it was.
    text->document()->setDocumentMargin(0);
    text->setFont(m_font);
    QPalette palette = text->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, levelColor(m_entries[std::size_t(index)].level));
    text->setPalette(palette);
    text->viewport()->setAutoFillBackground(false);
    text->setPlainText(parsed(index).message);
    QRect rect = messageRect(index);
    rect.setHeight(std::max(rect.height(), lineHeight()) + 2);
    text->setGeometry(rect);
    m_selectable = text;
    m_selectableRow = index;
    text->show();
    text->setFocus(Qt::MouseFocusReason);
    viewport()->update();
}

void DevLogList::closeSelectable() {
    if (!m_selectable) return;
    QPlainTextEdit* text = m_selectable;
    m_selectable = nullptr;
    m_selectableRow = -1;
    text->hide();
    // Deleted later, since closing can happen while events are still being handled.
    text->deleteLater();
    viewport()->update();
}

} // namespace velkaris
