// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "backup_analysis_entry_list.h"

#include "shared/private_entry/private_entry_labels.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/utils/unicode_trim.h"
#include "shared/widgets/clamped_text_label.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <climits>
#include <cmath>

namespace velkaris {

namespace {

constexpr int kHeadGap = 2;       // between title and subtitle
constexpr int kDetailGap = 10;    // above and below the divider of an open card
constexpr int kParagraphGap = 4;  // between the detail paragraphs
constexpr int kChevronGap = 12;   // between the texts and the chevron

// Rounded up to whole pixels, so that stacked lines do not overlap: a spacing of 16.3 gives 17.
int lineHeight(const QFont& font) {
    return int(std::ceil(QFontMetricsF(font).lineSpacing()));
}

// A title whose estimated width is this close to the limit is measured exactly
// (kerning moves a line's width by well under one per cent).
constexpr float kEstimateMargin = 0.04f;

// Combining marks, joiners, variation selectors, surrogates and the scripts
// that shape their letters: a sum of single characters says little there.
bool shapesItsText(const QString& text) {
    // Goes by UTF-16 units, so a character outside the basic plane is caught by its surrogates.
    // One hit settles it for the whole title.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x0300 && u < 0x0370) || (u >= 0x0590 && u < 0x1100) || (u >= 0x1780 && u < 0x1800) ||
            (u >= 0x200C && u <= 0x200D) || (u >= 0xD800 && u < 0xE000) || (u >= 0xFE00 && u < 0xFE10))
            return true;
    }
    return false;
}

} // namespace

BackupAnalysisEntryList::BackupAnalysisEntryList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("backupAnalysisEntryList"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The height depends on how titles wrap at a given width. This flag makes a layout ask
    // heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Without tracking, move events arrive only while a button is held, and the pointer shape
    // would not follow the mouse.
    setMouseTracking(true);
    restyle();
}

// Expansion and the pressed row are kept by row number, which means nothing for another analysis,
// so both are reset. The note table is built before rebuildTitles, which reads it for every row. A
// null analysis leaves an empty list.
void BackupAnalysisEntryList::setAnalysis(std::shared_ptr<const BackupBundleAnalysis> analysis) {
    m_analysis = std::move(analysis);
    m_expanded.clear();
    m_pressedRow = -1;
    m_noteRow.clear();
    if (m_analysis) {
        const std::vector<BackupEntryAnalysisRow>& rows = m_analysis->entries;
        // The newest revision of every note, as the lists pick it: the latest
        // change, then the higher id. A note without revisions is its root.
        QHash<std::int64_t, std::size_t> newest;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const BackupEntryAnalysisRow& row = rows[i];
            if (!row.derivedFromEntryId)
                continue;
            const auto found = newest.constFind(*row.derivedFromEntryId);
            if (found == newest.cend()) {
                newest.insert(*row.derivedFromEntryId, i);
                continue;
            }
            const BackupEntryAnalysisRow& best = rows[*found];
            // Of two revisions with the same time, ids 7 and 9, the one with id 9 is taken
            // whichever comes first.
            if (row.updatedAt > best.updatedAt || (row.updatedAt == best.updatedAt && row.id > best.id))
                newest.insert(*row.derivedFromEntryId, i);
        }
        QHash<std::int64_t, std::size_t> rootRow;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (!rows[i].derivedFromEntryId)
                rootRow.insert(rows[i].id, i);
        }
        m_noteRow.reserve(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // A revision is filed under its parent's id and any other entry under its own, so the
            // rows of one note share a key.
            const std::int64_t root = rows[i].derivedFromEntryId.value_or(rows[i].id);
            // Each row gets the row number of its note's newest revision, or of the root if there
            // is none. With revisions in rows 0 and 1, the newer in row 0, and their root in row
            // 2, all three get 0. The last fallback is the row itself, so the number is a valid
            // index.
            m_noteRow.push_back(newest.value(root, rootRow.value(root, i)));
        }
    }
    rebuildTitles();
}

// Locking changes the titles and therefore their widths and wrapping, so everything is rebuilt. An
// unchanged state returns early to spare that work.
void BackupAnalysisEntryList::setPrivateUnlocked(bool unlocked) {
    if (m_privateUnlocked == unlocked)
        return;
    m_privateUnlocked = unlocked;
    rebuildTitles();
}

// A row out of range counts as not locked, so callers need no check of their own.
bool BackupAnalysisEntryList::isLocked(int row) const {
    return row >= 0 && std::size_t(row) < m_locked.size() && m_locked[std::size_t(row)];
}

// Fills titles and lock flags in parallel, one per row, and expects m_noteRow to match the current
// analysis. Widths are measured before the layout is dropped, because the next layout decides from
// them which titles wrap.
void BackupAnalysisEntryList::rebuildTitles() {
    m_titles.clear();
    m_locked.clear();
    if (m_analysis) {
        m_titles.reserve(m_analysis->entries.size());
        m_locked.reserve(m_analysis->entries.size());
        for (std::size_t i = 0; i < m_analysis->entries.size(); ++i) {
            const BackupEntryAnalysisRow& row = m_analysis->entries[i];
            const QStringList& noteTags = m_analysis->entries[m_noteRow[i]].tags;
            // The row's own tags and those of the note's newest revision both count, so an older
            // revision is hidden too once the newest one makes the note private.
            const bool locked = PrivateEntryLabels::isLocked(row.tags, m_privateUnlocked) ||
                                PrivateEntryLabels::isLocked(noteTags, m_privateUnlocked);
            m_locked.push_back(locked);
            if (locked) {
                m_titles.push_back(PrivateEntryLabels::privateEntryText());
                continue;
            }
            // A missing title and one of white space are treated alike: the preview stands in.
            const QString title = row.title ? UnicodeTrim::trimmed(*row.title) : QString();
            m_titles.push_back(title.isEmpty() ? row.preview : title);
        }
    }
    measureTitles();
    invalidateLayout();
}

int BackupAnalysisEntryList::rowCount() const {
    return m_analysis ? int(m_analysis->entries.size()) : 0;
}

// Returns early for a row out of range or already in the wanted state, so the signal reports real
// changes. It is emitted after the layout is dropped, so a receiver that asks for a card's place
// gets the new one.
void BackupAnalysisEntryList::setExpanded(int row, bool expanded) {
    if (row < 0 || row >= rowCount() || isExpanded(row) == expanded)
        return;
    if (expanded)
        m_expanded.insert(row);
    else
        m_expanded.remove(row);
    invalidateLayout();
    Q_EMIT expansionChanged(row, expanded);
}

// Refreshes fonts, line heights and chevrons but leaves the cached measurements alone. After a
// font change the caller must run measureTitles and invalidateLayout as well.
void BackupAnalysisEntryList::restyle() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    m_fonts.title = kitFont(KitTextRole::bodyMedium, font());
    m_fonts.title.setWeight(QFont::Medium);
    m_fonts.subtitle = kitFont(KitTextRole::bodySmall, font());
    m_fonts.detail = kitFont(KitTextRole::bodySmall, font());
    m_fonts.titleLine = lineHeight(m_fonts.title);
    m_fonts.subtitleLine = lineHeight(m_fonts.subtitle);
    m_fonts.detailLine = lineHeight(m_fonts.detail);
    const qreal dpr = devicePixelRatioF();
    m_expandMore = FontIcon::pixmap(u"expand_more", kChevronSize, scheme.onSurfaceVariant(), dpr);
    m_expandLess = FontIcon::pixmap(u"expand_less", kChevronSize, scheme.onSurfaceVariant(), dpr);
}

// Estimates each title's width as the sum of its characters' advances, measuring each distinct
// character once, which is much cheaper than laying out every title. Titles that need shaping keep
// width 0 and a flag, and titleWraps measures them when asked. Resetting the three lists also
// discards exact widths from an earlier font.
void BackupAnalysisEntryList::measureTitles() {
    const QFontMetricsF metrics(m_fonts.title);
    QHash<char16_t, float> advances;
    const std::size_t n = m_titles.size();
    m_titleWidths.assign(n, 0.f);
    m_titleExact.assign(n, false);
    m_titleShaped.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        const QString& title = m_titles[i];
        if (shapesItsText(title)) {
            m_titleShaped[i] = true;
            continue;
        }
        float sum = 0;
        for (const QChar c : title) {
            auto known = advances.constFind(c.unicode());
            if (known == advances.cend())
                known = advances.insert(c.unicode(), float(metrics.horizontalAdvance(c)));
            sum += *known;
        }
        m_titleWidths[i] = sum;
    }
}

// Decides from the estimate where it is clear and measures exactly where it is not. At a limit of
// 300 the margin is 12: an estimate of 250 fits and 320 wraps without measuring, while 305 is
// measured. The exact width replaces the estimate, so a title is measured at most once until
// measureTitles runs again.
bool BackupAnalysisEntryList::titleWraps(int row, int textWidth) const {
    const auto i = std::size_t(row);
    const float limit = float(textWidth);
    if (!m_titleExact[i] &&
        (m_titleShaped[i] || std::abs(m_titleWidths[i] - limit) <= limit * kEstimateMargin)) {
        m_titleWidths[i] = float(QFontMetricsF(m_fonts.title).horizontalAdvance(m_titles[i]));
        m_titleExact[i] = true;
    }
    return m_titleWidths[i] > limit;
}

// Keeps the broken and elided lines of painted rows, so that repainting does not lay out text
// again. The cache holds for one widget width and is emptied when that changes or it grows past
// its limit. Use the returned reference before the next call, which may empty the cache.
const BackupAnalysisEntryList::Prepared& BackupAnalysisEntryList::prepared(int row) const {
    const int width = this->width();
    if (m_preparedWidth != width || m_prepared.size() > kPreparedLimit) {
        m_prepared.clear();
        m_preparedWidth = width;
    }
    auto found = m_prepared.find(row);
    // An open row has at least one detail paragraph, since details ends with the preview or its
    // substitute. Empty details therefore mean the texts were prepared for a closed card and fit
    // only that state.
    if (found != m_prepared.end() && found->second.details.empty() == !isExpanded(row))
        return found->second;
    Prepared p;
    p.titleLines = titleLines(row);
    const QFontMetricsF subtitleMetrics(m_fonts.subtitle);
    const int text = textWidth(width);
    p.subtitle = subtitleMetrics.elidedText(subtitle(row), Qt::ElideRight, text);
    if (isExpanded(row)) {
        // Uses the same font, width and unlimited line count as detailHeight, otherwise the lines
        // would not fit the height reserved for them.
        for (const QString& paragraph : details(row))
            p.details.push_back(ClampedTextLabel::linesFor(paragraph, m_fonts.detail, text, INT_MAX));
    }
    return m_prepared[row] = std::move(p);
}

void BackupAnalysisEntryList::invalidateLayout() {
    // No real width is -1, so the next request recomputes. The spare must go too, or a swap would
    // bring back outdated positions.
    m_layoutWidth = -1;
    m_spareWidth = -1;
    m_prepared.clear();
    updateGeometry();
    update();
}

int BackupAnalysisEntryList::textWidth(int width) const {
    // At least 1, so that a very narrow widget does not pass zero or a negative width to the text
    // functions.
    return std::max(1, width - 2 * kPaddingX - kChevronSize - kChevronGap);
}

// Reserves kTitleLines lines as soon as the title wraps, and one otherwise. The bottom padding is
// included, so the divider of an open card lies directly at this height.
int BackupAnalysisEntryList::headHeight(int row, int textWidth) const {
    const int lines = titleWraps(row, textWidth) ? kTitleLines : 1;
    return kPaddingY + lines * m_fonts.titleLine + kHeadGap + m_fonts.subtitleLine + kPaddingY;
}

int BackupAnalysisEntryList::detailHeight(int row, int textWidth) const {
    int height = 0;
    const QStringList paragraphs = details(row);
    for (const QString& paragraph : paragraphs) {
        const auto lines = ClampedTextLabel::linesFor(paragraph, m_fonts.detail, textWidth, INT_MAX).size();
        // An empty paragraph still takes one line, just as paintCard advances for it. Three
        // paragraphs of 1, 1 and 4 lines at 16 pixels make 96, plus two gaps of 4, so 104.
        height += int(std::max<qsizetype>(lines, 1)) * m_fonts.detailLine;
    }
    return height + kParagraphGap * std::max(0, int(paragraphs.size()) - 1);
}

int BackupAnalysisEntryList::cardHeight(int row, int textWidth) const {
    int height = headHeight(row, textWidth);
    // The 1 is the divider. These parts mirror the steps in paintCard, and a change to one needs
    // the same change in the other.
    if (isExpanded(row))
        height += kDetailGap + 1 + detailHeight(row, textWidth) + kPaddingY;
    return height;
}

void BackupAnalysisEntryList::ensureLayout(int width) const {
    if (m_layoutWidth == width)
        return;
    // The page's layout asks at one width and the list is then given one a
    // little narrower or wider (a scroll bar coming or going): both stay, so
    // moving between them costs nothing.
    std::swap(m_layoutWidth, m_spareWidth);
    m_tops.swap(m_spareTops);
    // A hit if the spare was made for this width. Otherwise the swapped-in list is overwritten and
    // the former current one stays as the spare: after 400 and then 385, a return to 400 computes
    // nothing.
    if (m_layoutWidth == width)
        return;
    const int n = rowCount();
    const int text = textWidth(width);
    // One element more than there are rows: the last holds the total height, so even an empty list
    // has a valid back().
    m_tops.resize(std::size_t(n) + 1);
    int y = 0;
    for (int i = 0; i < n; ++i) {
        m_tops[std::size_t(i)] = y;
        // Spacing goes between cards and not after the last. Two cards of 60 with a spacing of 8
        // give 0, 68 and a total of 128.
        y += cardHeight(i, text) + (i + 1 < n ? kCardSpacing : 0);
    }
    m_tops[std::size_t(n)] = y;
    m_layoutWidth = width;
}

int BackupAnalysisEntryList::heightForWidth(int width) const {
    ensureLayout(width);
    return m_tops.back();
}

QSize BackupAnalysisEntryList::sizeHint() const {
    // Before the first layout the widget may be very narrow, and wrapping at that width would give
    // a misleading height.
    const int w = std::max(width(), 300);
    return {w, heightForWidth(w)};
}

QRect BackupAnalysisEntryList::cardRect(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    // The last layout may have been asked for at another width, so the positions are brought to
    // the actual one first.
    ensureLayout(width());
    const int top = m_tops[std::size_t(row)];
    const int bottom = m_tops[std::size_t(row) + 1] - (row + 1 < rowCount() ? kCardSpacing : 0);
    return QRect(0, top, width(), bottom - top);
}

int BackupAnalysisEntryList::rowAt(int y) const {
    const int n = rowCount();
    if (n == 0 || y < 0)
        return -1;
    ensureLayout(width());
    // Finds the first card that starts below y and steps back one. The total at the end is left
    // out of the search. With tops 0 and 68 and cards 60 high, y = 64 leads to row 0, whose
    // rectangle ends before it, so the gap gives -1.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    const int row = int(it - m_tops.begin()) - 1;
    if (row < 0 || row >= n || !cardRect(row).contains(QPoint(0, y)))
        return -1;
    return row;
}

QStringList BackupAnalysisEntryList::titleLines(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const int text = textWidth(width());
    const QString& title = m_titles[std::size_t(row)];
    if (!titleWraps(row, text))
        return {QFontMetricsF(m_fonts.title).elidedText(title, Qt::ElideRight, text)};
    return ClampedTextLabel::linesFor(title, m_fonts.title, text, kTitleLines);
}

QString BackupAnalysisEntryList::subtitle(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const BackupEntryAnalysisRow& r = m_analysis->entries[std::size_t(row)];
    const QString dot = QStringLiteral(" · ");
    return tr("ID %1 · updated %2")
               .arg(r.id)
               .arg(EntryDateLabels::usShortDateTime(r.updatedAt.toLocalDateTime())) +
           dot + tr("%n attachments", nullptr, int(r.attachmentCount)) + dot + tr("%n proofs", nullptr, int(r.proofCount));
}

// The order matters: the preview or the private label is added last even when empty. paintCard
// colours the last paragraph differently, and prepared relies on the list not being empty.
QStringList BackupAnalysisEntryList::details(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    const BackupEntryAnalysisRow& r = m_analysis->entries[std::size_t(row)];
    QStringList out;
    if (r.isRevision && r.derivedFromEntryId)
        out << tr("Revision of entry %1").arg(*r.derivedFromEntryId);
    if (r.isTrashed)
        out << tr("In trash");
    if (r.uuid && !r.uuid->isEmpty())
        out << tr("UUID: %1").arg(*r.uuid);
    // A locked row names only its private tag and keeps its text to itself.
    const bool locked = isLocked(row);
    const QStringList tags = locked ? PrivateEntryLabels::privateTagsOf(r.tags) : r.tags;
    if (!tags.isEmpty())
        out << tr("Tags: %1").arg(tags.join(QStringLiteral(", ")));
    out << (locked ? PrivateEntryLabels::privateEntryText() : r.preview);
    return out;
}

bool BackupAnalysisEntryList::inHead(int row, const QPoint& pos) const {
    if (row < 0)
        return false;
    const QRect card = cardRect(row);
    // Checks just the lower edge, since callers get the row from rowAt and the point is then
    // already inside the card.
    return pos.y() < card.top() + headHeight(row, textWidth(width()));
}

void BackupAnalysisEntryList::paintEvent(QPaintEvent* event) {
    const int n = rowCount();
    if (n == 0)
        return;
    ensureLayout(width());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect dirty = event->rect();
    // The search gives the first card starting below the top of the dirty area. Painting begins
    // one row earlier, as that card may reach into it: with tops 0, 68 and 136 and a dirty top of
    // 70, it starts at row 1.
    const auto first = std::upper_bound(m_tops.begin(), m_tops.end() - 1, dirty.top());
    for (int row = std::max(0, int(first - m_tops.begin()) - 1); row < n; ++row) {
        if (m_tops[std::size_t(row)] > dirty.bottom())
            break;
        paintCard(painter, row, cardRect(row));
    }
}

void BackupAnalysisEntryList::paintCard(QPainter& painter, int row, const QRect& card) const {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    QPainterPath shape;
    // The half pixel puts the one-pixel outline on pixel centres; on whole coordinates
    // antialiasing would spread it over two rows of pixels.
    shape.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.fillPath(shape, scheme.dark ? scheme.surfaceContainerHighest : QColor(Qt::white));
    painter.setPen(QPen(scheme.outlineVariant(), 1));
    painter.drawPath(shape);

    const int text = textWidth(card.width());
    const int x = card.left() + kPaddingX;
    int y = card.top() + kPaddingY;
    painter.setFont(m_fonts.title);
    painter.setPen(scheme.onSurface);
    const Prepared& texts = prepared(row);
    // Text is drawn from its baseline, so the ascent is added to the top of each line.
    const qreal titleAscent = QFontMetricsF(m_fonts.title).ascent();
    for (const QString& line : texts.titleLines) {
        painter.drawText(QPointF(x, y + titleAscent), line);
        y += m_fonts.titleLine;
    }
    y += kHeadGap;
    painter.setFont(m_fonts.subtitle);
    painter.setPen(scheme.onSurfaceVariant());
    painter.drawText(QPointF(x, y + QFontMetricsF(m_fonts.subtitle).ascent()), texts.subtitle);

    const int head = headHeight(row, text);
    // QRect::right() is the last column inside the rectangle, hence the 1 added to keep the full
    // padding.
    const QRect chevron(card.right() - kPaddingX - kChevronSize + 1, card.top() + (head - kChevronSize) / 2,
                        kChevronSize, kChevronSize);
    painter.drawPixmap(chevron, isExpanded(row) ? m_expandLess : m_expandMore);
    if (!isExpanded(row))
        return;

    // Continues from the computed head height, not from the end of the subtitle, so the divider
    // agrees with the layout and the clickable area.
    y = card.top() + head;
    painter.setPen(QPen(scheme.outlineVariant(), 1));
    painter.drawLine(QPointF(x, y + 0.5), QPointF(card.right() - kPaddingX, y + 0.5));
    y += 1 + kDetailGap;
    painter.setFont(m_fonts.detail);
    const qreal detailAscent = QFontMetricsF(m_fonts.detail).ascent();
    const std::size_t paragraphs = texts.details.size();
    for (std::size_t i = 0; i < paragraphs; ++i) {
        // The preview in the text colour, the facts above it muted.
        painter.setPen(i + 1 == paragraphs ? scheme.onSurface : scheme.onSurfaceVariant());
        const QStringList& lines = texts.details[i];
        for (const QString& line : lines) {
            painter.drawText(QPointF(x, y + detailAscent), line);
            y += m_fonts.detailLine;
        }
        // Keeps the step equal to the one line that detailHeight counts for an empty paragraph.
        if (lines.isEmpty())
            y += m_fonts.detailLine;
        y += kParagraphGap;
    }
}

void BackupAnalysisEntryList::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    // Just remembers the row; the card toggles on release. Another button or a press outside a
    // head stores -1 and clears an earlier press.
    m_pressedRow = event->button() == Qt::LeftButton && inHead(row, pos) ? row : -1;
    QWidget::mousePressEvent(event);
}

void BackupAnalysisEntryList::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    const int row = rowAt(pos.y());
    // Press and release must hit the head of the same card, so dragging away cancels the click.
    // The check for row >= 0 keeps two misses, both -1, from counting as a match.
    if (event->button() == Qt::LeftButton && row >= 0 && row == m_pressedRow && inHead(row, pos))
        setExpanded(row, !isExpanded(row));
    m_pressedRow = -1;
    QWidget::mouseReleaseEvent(event);
}

void BackupAnalysisEntryList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // The hand appears over heads alone, because a click on the details does nothing.
    setCursor(inHead(rowAt(pos.y()), pos) ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(event);
}

void BackupAnalysisEntryList::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
        // Order matters: the titles are measured with the font that restyle sets, and the layout
        // is built from those widths.
        restyle();
        measureTitles();
        invalidateLayout();
        break;
    case QEvent::PaletteChange:
        // Colours do not move anything, so the card positions stay valid and a repaint is enough.
        restyle();
        m_prepared.clear();
        update();
        break;
    case QEvent::LanguageChange:
        // The private label is in the interface's language.
        rebuildTitles();
        break;
    default:
        break;
    }
}

} // namespace velkaris
