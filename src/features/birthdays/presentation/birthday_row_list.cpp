// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "birthday_row_list.h"

#include "birthday_texts.h"
#include "shared/utils/unicode_trim.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolTip>

#include <cmath>

namespace velkaris {

namespace birthday_row_list_detail {

// Lays out and paints the birthday rows and turns clicks and keys into rowActivated. setRows
// replaces the list and resets the state tied to row numbers, while painting and hit testing both
// derive a row from its y position and kRowHeight. metaText fills m_meta on demand, so m_meta must
// keep the length of m_rows, and changeEvent empties it when language or locale changes. Hover,
// press and keyboard position are separate indexes, with -1 for none.
const QColor kBrlAmber(0xE3, 0xA5, 0x2E);
const QColor kBrlDarkAmber(0xB0, 0x7D, 0x12);
constexpr int kBrlSide = 16;
constexpr int kBrlChevron = 20;
constexpr int kBrlHint = 20;

QFont brlNameFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    return f;
}

QFont brlMetaFont(const QFont& base, bool today) {
    QFont f = base;
    f.setPixelSize(13);
    f.setWeight(today ? QFont::Black : QFont::Normal);
    return f;
}

QFont brlBadgeFont(const QFont& base) {
    QFont f = base;
    f.setPixelSize(11);
    f.setWeight(QFont::Medium);
    return f;
}

} // namespace birthday_row_list_detail

namespace brl = birthday_row_list_detail;

BirthdayRowList::BirthdayRowList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("birthdayRows"));
    // Without tracking, move events arrive only while a button is held, and the hover tint would
    // not follow the pointer.
    setMouseTracking(true);
    // A plain widget takes no keyboard focus by default, so keyPressEvent depends on this.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString BirthdayRowList::rowKey(const BirthdayView& view) {
    return QString::number(view.entry ? view.entry->entry.id : 0) + QLatin1Char(':') +
           QString::number(view.lineIndex);
}

// Hover and press are indexes into the old list. Clearing them keeps a release that comes after a
// rebuild from opening whichever row has moved under that number.
void BirthdayRowList::setRows(std::vector<BirthdayView> rows) {
    m_rows = std::move(rows);
    m_hover = -1;
    m_pressed = -1;
    // The keyboard row keeps its number where it can: 7 becomes 2 in a list of three, -1 becomes
    // 0, and an empty list gives -1.
    m_current = m_rows.empty() ? -1 : std::min(std::max(m_current, 0), rowCount() - 1);
    m_meta.assign(m_rows.size(), std::nullopt);
    setFixedHeight(kRowHeight * int(m_rows.size()));
    updateGeometry();
    update();
}

QString BirthdayRowList::nameText(int row) const {
    return row >= 0 && row < rowCount() ? BirthdayTexts::displayName(m_rows[row].name) : QString();
}

// A missing value means "not formatted yet". An undated row stores an empty string, so it too is
// worked out just once.
QString BirthdayRowList::metaText(int row) const {
    if (row < 0 || row >= rowCount())
        return QString();
    if (!m_meta[row])
        m_meta[row] = m_rows[row].birthDate ? BirthdayTexts::compactMeta(m_rows[row], QLocale()) : QString();
    return *m_meta[row];
}

// Does no range check. Row 2 covers y 112 to 167, since a QRect's bottom is its last pixel row.
QRect BirthdayRowList::rowRect(int row) const {
    return QRect(0, row * kRowHeight, width(), kRowHeight);
}

// Repeats paintEvent's steps from the right edge, so a change to the spacing there belongs here
// too. At width 400 the right edge is 399; less 16, 20 and 8 that leaves 355, and the pencil
// starts at x 335, 18 pixels below the row's top.
QRect BirthdayRowList::hintRect(int row) const {
    if (row < 0 || row >= rowCount() || m_rows[row].birthDate)
        return {};
    const QRect r = rowRect(row);
    const int right = r.right() - brl::kBrlSide - brl::kBrlChevron - 8;
    return QRect(right - brl::kBrlHint, r.top() + (kRowHeight - brl::kBrlHint) / 2, brl::kBrlHint, brl::kBrlHint);
}

QSize BirthdayRowList::sizeHint() const {
    return QSize(400, kRowHeight * rowCount());
}

QSize BirthdayRowList::minimumSizeHint() const {
    return QSize(200, kRowHeight * rowCount());
}

int BirthdayRowList::rowAt(const QPoint& pos) const {
    // Negative y has to be caught before the division: -5 / 56 rounds to 0 and would pass for the
    // first row.
    if (pos.y() < 0 || pos.x() < 0 || pos.x() >= width())
        return -1;
    const int row = pos.y() / kRowHeight;
    return row < rowCount() ? row : -1;
}

bool BirthdayRowList::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int row = rowAt(help->pos());
        if (row >= 0 && hintRect(row).adjusted(-6, -6, 6, 6).contains(help->pos())) {
            QToolTip::showText(help->globalPos(), BirthdayTexts::undatedHint(), this, hintRect(row));
        } else {
            QToolTip::hideText();
            // An ignored tooltip event is offered to the parent widget by Qt, even though true is
            // returned.
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void BirthdayRowList::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& s = KitColorScheme::of(this);
    // Only rows touching the exposed area are drawn. An area from y 100 to 200 gives rows 1 to 3;
    // an empty list gives last = -1 and the loop does not run.
    const int first = std::max(0, event->rect().top() / kRowHeight);
    const int last = std::min(rowCount() - 1, event->rect().bottom() / kRowHeight);
    const QFont nameFont = brl::brlNameFont(font());
    const QFont badgeFont = brl::brlBadgeFont(font());
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics badgeMetrics(badgeFont);
    const QColor muted = s.onSurfaceVariant();
    for (int i = first; i <= last; ++i) {
        const BirthdayView& view = m_rows[i];
        const QRect r = rowRect(i);
        if (i == m_hover)
            p.fillRect(r, withOpacity(s.primary, 0.05));
        if (i == m_current && hasFocus()) {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(withOpacity(s.primary, 0.8), 1.5));
            p.drawRoundedRect(QRectF(r).adjusted(4, 2, -4, -2), 8, 8);
        }

        // Right side first: the chevron, then the summary or the pencil.
        int right = r.right() - brl::kBrlSide;
        FontIcon::paint(p, u"chevron_right",
                        QRectF(right - brl::kBrlChevron, r.top() + (kRowHeight - brl::kBrlChevron) / 2.0,
                               brl::kBrlChevron, brl::kBrlChevron),
                        withOpacity(muted, 0.8));
        // From here `right` is the edge of the free space; each piece drawn on the right moves it
        // left by its own width plus a gap.
        right -= brl::kBrlChevron + 8;
        if (view.birthDate) {
            const bool today = view.daysUntil && *view.daysUntil == 0;
            const QFont metaFont = brl::brlMetaFont(font(), today);
            const QFontMetrics fm(metaFont);
            const QString meta = metaText(i);
            // Rounding up and adding 2 keeps a fitting summary from being elided by a fraction of
            // a pixel. The cap leaves the name half the row: 150.3 becomes 153, while 260 in a 400
            // pixel row becomes 200.
            const int w = std::min(int(std::ceil(QFontMetricsF(metaFont).horizontalAdvance(meta))) + 2,
                                   std::max(0, r.width() / 2));
            p.setFont(metaFont);
            p.setPen(today ? (s.dark ? brl::kBrlAmber : brl::kBrlDarkAmber) : muted);
            // Cutting on the left sacrifices the date first and keeps the days and the age at the
            // end.
            p.drawText(QRect(right - w, r.top(), w, kRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                       fm.elidedText(meta, Qt::ElideLeft, w));
            right -= w + 12;
        } else {
            FontIcon::paint(p, u"edit", hintRect(i), s.error);
            right -= brl::kBrlHint + 12;
        }

        // Left side: the name, then the group's box when there is one.
        const int left = r.left() + brl::kBrlSide;
        // A group of nothing but whitespace counts as no group and gets no box.
        const QString group = UnicodeTrim::trimmed(view.category.value_or(QString()));
        int badgeWidth = 0;
        // The 18 extra pixels cover the padding: a 40 pixel text gives 58, the box is 57 wide, and
        // 45 remain for the text after 6 on each side and the elision margin.
        if (!group.isEmpty())
            badgeWidth = std::min(int(std::ceil(QFontMetricsF(badgeFont).horizontalAdvance(group))) + 18,
                                  std::max(0, (right - left) / 2));
        // The box's width and gap are set aside before the name is cut, so a box placed right
        // after the name still ends at or before `right`.
        const int nameSpace = std::max(0, right - left - (badgeWidth > 0 ? badgeWidth + 8 : 0));
        const QString name = nameMetrics.elidedText(nameText(i), Qt::ElideRight, nameSpace);
        p.setFont(nameFont);
        p.setPen(s.onSurface);
        p.drawText(QRect(left, r.top(), nameSpace, kRowHeight), Qt::AlignLeft | Qt::AlignVCenter, name);
        if (badgeWidth > 0) {
            const int x = left + nameMetrics.horizontalAdvance(name) + 8;
            // Half-pixel coordinates centre the one-pixel pen on whole pixels, which keeps the
            // outline sharp under antialiasing.
            const QRectF box(x + 0.5, r.top() + (kRowHeight - 20) / 2.0 + 0.5, badgeWidth - 1, 19);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(withOpacity(s.outline, 0.7), 1));
            p.drawRoundedRect(box, 6, 6);
            p.setFont(badgeFont);
            p.setPen(muted);
            p.drawText(box.adjusted(6, 0, -6, 0), Qt::AlignCenter,
                       badgeMetrics.elidedText(group, Qt::ElideRight, int(box.width()) - 12));
        }

        p.setPen(QPen(withOpacity(s.outlineVariant(), 0.6), 1));
        p.drawLine(QPointF(left, r.bottom() + 0.5), QPointF(r.right() - brl::kBrlSide, r.bottom() + 0.5));
    }
}

void BirthdayRowList::mouseMoveEvent(QMouseEvent* event) {
    const int row = rowAt(event->position().toPoint());
    setCursor(row >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (row != m_hover) {
        const int old = m_hover;
        m_hover = row;
        if (old >= 0)
            update(rowRect(old));
        if (row >= 0)
            update(rowRect(row));
    }
}

void BirthdayRowList::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton ? rowAt(event->position().toPoint()) : -1;
}

// A click counts only when press and release hit the same row. The press is cleared before the
// signal goes out, and the reference it passes points into m_rows, so it lasts only until setRows
// replaces the list.
void BirthdayRowList::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = std::exchange(m_pressed, -1);
    if (event->button() != Qt::LeftButton || pressed < 0)
        return;
    if (rowAt(event->position().toPoint()) == pressed)
        Q_EMIT rowActivated(m_rows[pressed]);
}

void BirthdayRowList::keyPressEvent(QKeyEvent* event) {
    if (m_rows.empty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int old = m_current;
    switch (event->key()) {
    case Qt::Key_Down:
        // Both arrow keys stop at the ends of the list, and from -1 either one lands on row 0.
        m_current = std::min(rowCount() - 1, m_current + 1);
        break;
    case Qt::Key_Up:
        m_current = std::max(0, m_current - 1);
        break;
    case Qt::Key_Home:
        m_current = 0;
        break;
    case Qt::Key_End:
        m_current = rowCount() - 1;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_current >= 0)
            Q_EMIT rowActivated(m_rows[m_current]);
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    if (old != m_current) {
        update();
        // The scroll area around the list follows the keyboard.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
            if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
                const QRect r = rowRect(m_current);
                // ensureVisible wants coordinates of the scrolled page, hence mapTo. The 56 pixel
                // margin around the row's centre shows the whole row plus half a row beyond it.
                scroll->ensureVisible(mapTo(scroll->widget(), r.center()).x(),
                                      mapTo(scroll->widget(), r.center()).y(), 0, kRowHeight);
                break;
            }
        }
    }
}

void BirthdayRowList::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    if (m_current < 0 && !m_rows.empty())
        m_current = 0;
    update();
}

// m_current is kept, so the frame returns to the same row with the focus; the repaint only removes
// it.
void BirthdayRowList::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void BirthdayRowList::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    if (m_hover >= 0) {
        // The old index is needed for the rectangle, so the reset comes after. update() merely
        // schedules painting, which then already sees -1.
        update(rowRect(m_hover));
        m_hover = -1;
    }
}

void BirthdayRowList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::LocaleChange) {
        // The summaries hold translated words and locale dates, so they are dropped and formatted
        // again when next asked for.
        m_meta.assign(m_rows.size(), std::nullopt);
        update();
    }
}

} // namespace velkaris
