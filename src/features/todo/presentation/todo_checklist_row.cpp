// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "todo_checklist_row.h"

#include "features/todo/presentation/todo_colors.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace velkaris {

namespace todo_row_detail {
constexpr int kCheckSize = 18;
constexpr int kIconSize = 14;
constexpr int kIconGap = 4;
constexpr int kTaskTextSize = 14;
constexpr int kHeadingTextSize = 18;
// Applied above and below the text, so it counts twice in the height.
constexpr int kTextPadding = 5;
constexpr int kRightPadding = 8;
} // namespace todo_row_detail

TodoChecklistRow::TodoChecklistRow(const TodoItem& item, bool disabled, QWidget* parent)
    : QWidget(parent), m_item(item), m_disabled(disabled) {
    setObjectName(QStringLiteral("todoChecklistRow"));
    // Tab can reach a row, while a click acts without taking the focus from where it is.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(kLongPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        if (!m_pressed || m_disabled)
            return;
        // Set even where no priority can change, so a long press on a heading or a checked task
        // does not toggle it on release.
        m_longPressed = true;
        // Headings carry no priority, and only open tasks can be marked.
        if (!m_item.isBlockHeader && !m_item.checked)
            Q_EMIT priorityToggleRequested();
    });
    refreshAccessibility();
}

void TodoChecklistRow::setItem(const TodoItem& item) {
    if (item == m_item)
        return;
    // Has to run before m_item is replaced: showsPriority() reads the old item, and the last test
    // applies its rule to the new one. Only changes that move the text or alter its measured size
    // count. Checking a plain task merely strikes it out, but checking a prioritised one removes
    // the icon and the heavier font, so it is measured again.
    const bool reflow = item.text != m_item.text || item.isBlockHeader != m_item.isBlockHeader ||
                        item.parentLineIndex.has_value() != m_item.parentLineIndex.has_value() ||
                        showsPriority() != (item.prioritized && !item.checked && !item.isBlockHeader);
    m_item = item;
    refreshAccessibility();
    if (reflow) {
        // Comes before updateGeometry(), or the layout could be given a height cached for the old
        // text.
        forgetHeights();
        updateGeometry();
    }
    update();
}

void TodoChecklistRow::setRowDisabled(bool disabled) {
    if (disabled == m_disabled)
        return;
    m_disabled = disabled;
    // Drops a press under way, so neither the timer nor the release acts on a row disabled in
    // between.
    if (disabled) {
        m_longPress.stop();
        m_pressed = false;
    }
    setCursor(disabled ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

// A checked task keeps its mark in the item but loses its look. Font, text position and painting
// all ask here, which keeps them in step.
bool TodoChecklistRow::showsPriority() const {
    return !m_item.isBlockHeader && m_item.prioritized && !m_item.checked;
}

// Used for measuring and for painting alike; a size or weight set in only one of them would let
// the text outgrow its rectangle.
QFont TodoChecklistRow::textFont() const {
    QFont f = font();
    if (m_item.isBlockHeader) {
        f.setPixelSize(todo_row_detail::kHeadingTextSize);
        f.setWeight(QFont::Bold);
    } else {
        f.setPixelSize(todo_row_detail::kTaskTextSize);
        f.setWeight(showsPriority() ? QFont::DemiBold : QFont::Normal);
    }
    f.setStrikeOut(m_item.checked);
    return f;
}

// The priority icon moves the text 14 + 4 = 18 px to the right. Only tasks inside a block are
// indented, headings never.
int TodoChecklistRow::textLeft() const {
    int left = (m_item.parentLineIndex && !m_item.isBlockHeader ? kBlockIndent : 0) + kBoxWidth;
    if (showsPriority())
        left += todo_row_detail::kIconSize + todo_row_detail::kIconGap;
    return left + 2;
}

QRect TodoChecklistRow::textRect(int width) const {
    const int left = textLeft();
    // At least 20 px, so a very narrow row still leaves a positive width to wrap in.
    const int w = std::max(20, width - left - todo_row_detail::kRightPadding);
    const QFontMetrics fm(textFont());
    // Most items fit on one line: measuring the advance is much cheaper than
    // laying out wrapped text.
    const bool oneLine = !m_item.text.contains(QLatin1Char('\n')) && fm.horizontalAdvance(m_item.text) <= w;
    const QRect bounds = oneLine ? QRect(0, 0, w, fm.height())
                                 : fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, m_item.text);
    const int top = m_item.isBlockHeader ? kHeadingGap : 0;
    const int box = m_item.isBlockHeader ? kHeadingBoxHeight : kTaskBoxHeight;
    // Text 17 px high needs 17 + 2 * 5 = 27 px. The box height is the lower limit, which keeps
    // room for the checkbox beside short items.
    const int h = std::max(box, bounds.height() + 2 * todo_row_detail::kTextPadding);
    return QRect(left, top, w, h);
}

// Layouts tend to ask for the same few widths repeatedly, so recent results are kept in a small
// ring where a new width overwrites the oldest slot.
int TodoChecklistRow::heightForWidth(int width) const {
    for (const CachedHeight& c : m_heights)
        if (c.width == width)
            return c.height;
    CachedHeight& slot = m_heights[m_nextHeight];
    m_nextHeight = (m_nextHeight + 1) % int(std::size(m_heights));
    slot.width = width;
    // QRect::bottom() is top + height - 1: a rectangle at 0 with height 27 has its bottom at 26,
    // and the row gets 27. For a heading this includes the gap above it.
    slot.height = textRect(width).bottom() + 1;
    return slot.height;
}

// A width of -1 marks a slot as unused. The cache is keyed by width alone, so it has to be emptied
// whenever text, font or indentation changes.
void TodoChecklistRow::forgetHeights() const {
    for (CachedHeight& c : m_heights)
        c.width = -1;
}

QSize TodoChecklistRow::sizeHint() const {
    // Measures at 320 px as long as the row has no width of its own.
    const int w = width() > 0 ? width() : 320;
    return {w, heightForWidth(w)};
}

QSize TodoChecklistRow::minimumSizeHint() const {
    // Measures at 200 px or more, so a row that is still narrow does not demand the height of text
    // wrapped into a sliver.
    return {textLeft() + 40, heightForWidth(std::max(width(), 200))};
}

// Centred in the minimum box height, not in the whole row, so it stays near the first line when
// the text wraps.
QRect TodoChecklistRow::checkboxRect() const {
    const int left = m_item.parentLineIndex && !m_item.isBlockHeader ? kBlockIndent : 0;
    const int top = m_item.isBlockHeader ? kHeadingGap : 0;
    const int box = m_item.isBlockHeader ? kHeadingBoxHeight : kTaskBoxHeight;
    const int s = todo_row_detail::kCheckSize;
    return QRect(left + (kBoxWidth - s) / 2, top + (box - s) / 2, s, s);
}

// Paints from back to front: background, checkbox, focus ring, text. Being disabled fades the
// checkbox only.
void TodoChecklistRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QRect text = textRect(width());
    const QColor muted = scheme.onSurfaceVariant();

    if (m_item.isBlockHeader) {
        // The gap above the heading stays unpainted and sets the block apart from the one before.
        const QRectF band(0, kHeadingGap, width(), height() - kHeadingGap);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(scheme.primaryContainer, 0.55));
        p.drawRoundedRect(band, 6, 6);
    } else if (showsPriority()) {
        const int left = m_item.parentLineIndex ? kBlockIndent : 0;
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(TodoColors::amber(), 0.12));
        p.drawRoundedRect(QRectF(left, 0, width() - left, height()), 6, 6);
        // The same offset as in textLeft(), which reserves the room for this icon.
        const int iconLeft = left + kBoxWidth;
        FontIcon::paint(p, u"priority_high",
                        QRectF(iconLeft, (kTaskBoxHeight - todo_row_detail::kIconSize) / 2.0,
                               todo_row_detail::kIconSize, todo_row_detail::kIconSize),
                        TodoColors::darkAmber());
    }

    // The checkbox.
    const QRectF box = QRectF(checkboxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double border = m_item.isBlockHeader ? 1.8 : 1.4;
    const double inactive = m_disabled ? 0.38 : 1.0;
    if (m_item.checked) {
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(scheme.primary, inactive));
        p.drawRoundedRect(box, 3, 3);
        QPainterPath tick;
        tick.moveTo(box.left() + box.width() * 0.22, box.top() + box.height() * 0.52);
        tick.lineTo(box.left() + box.width() * 0.42, box.top() + box.height() * 0.72);
        tick.lineTo(box.left() + box.width() * 0.78, box.top() + box.height() * 0.30);
        p.setPen(QPen(scheme.onPrimary, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(tick);
    } else {
        p.setPen(QPen(withOpacity(scheme.onSurfaceVariant(), inactive), border));
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so the outline moves in by half its width: in the 17 px
        // box a 1.4 px border follows a 15.6 px path, and its outer edge is 17 px again.
        p.drawRoundedRect(box.adjusted(border / 2, border / 2, -border / 2, -border / 2), 3, 3);
    }
    if (hasFocus() && m_keyboardFocus) {
        p.setPen(QPen(withOpacity(scheme.primary, 0.6), 1.0, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }

    // The text.
    p.setFont(textFont());
    QColor color = m_item.checked ? withOpacity(muted, 0.75) : scheme.onSurface;
    p.setPen(color);
    // Takes off the padding that textRect() added and wraps by words as it does, so the lines
    // break as measured.
    p.drawText(text.adjusted(0, todo_row_detail::kTextPadding, 0, -todo_row_detail::kTextPadding),
               Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignVCenter, m_item.text);
}

void TodoChecklistRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || m_disabled) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    // Cleared on each press, or an earlier long press would swallow this click.
    m_longPressed = false;
    m_longPress.start();
    event->accept();
}

void TodoChecklistRow::mouseReleaseEvent(QMouseEvent* event) {
    // m_pressed is also false when the row was disabled during the press.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The press is over before the signal goes out, so a receiver that changes the row finds no
    // press under way.
    m_pressed = false;
    m_longPress.stop();
    event->accept();
    if (m_disabled || m_longPressed)
        return;
    // Letting go outside the row cancels the click.
    if (rect().contains(event->position().toPoint()))
        Q_EMIT toggleRequested();
}

void TodoChecklistRow::focusInEvent(QFocusEvent* event) {
    // The ring marks keyboard travel only, not a row that merely has the focus.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    // The reason is known only in this event, hence the flag: hasFocus() cannot tell paintEvent
    // how the focus came.
    QWidget::focusInEvent(event);
    update();
}

void TodoChecklistRow::focusOutEvent(QFocusEvent* event) {
    m_keyboardFocus = false;
    QWidget::focusOutEvent(event);
    update();
}

// Other keys, and every key on a disabled row, go to the base class, so the parent can still use
// them.
void TodoChecklistRow::keyPressEvent(QKeyEvent* event) {
    if (!m_disabled &&
        (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT toggleRequested();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TodoChecklistRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refreshAccessibility();
    if (event->type() == QEvent::FontChange) {
        // textFont() starts from the widget's font, so heights measured with the old one no longer
        // hold.
        forgetHeights();
        updateGeometry();
    }
}

void TodoChecklistRow::refreshAccessibility() {
    setAccessibleName(m_item.text);
    // Translated at the moment it is set, which is why a language change has to run this again.
    // The empty text clears the description once the mark is gone.
    setAccessibleDescription(showsPriority() ? tr("Toggle priority") : QString());
}

} // namespace velkaris
