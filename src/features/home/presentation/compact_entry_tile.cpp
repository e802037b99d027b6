// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "compact_entry_tile.h"

#include "core/tags/tag_utils.h"
#include "shared/private_entry/private_entry_badge.h"
#include "shared/private_entry/private_entry_labels.h"
#include "features/home/presentation/home_icons.h"
#include "features/home/presentation/proof_status_badge.h"
#include "shared/widgets/draft_entry_list_style.h"
#include "shared/widgets/draft_entry_row_shell.h"
#include "shared/widgets/entry_row_shell.h"
#include "shared/widgets/entry_tag_chip.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_icons.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/trashed_entry_list_style.h"
#include "shared/widgets/trashed_entry_row_shell.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace velkaris {

namespace compact_entry_tile_detail {

enum class TextRole { title, trashLine };

// The text broken into at most `maxLines` lines; the last one keeps the
// rest, which the row style cuts with an ellipsis.
QStringList wrapTileLines(const QString& text, const QFont& font, int width, int maxLines) {
    QTextLayout layout(text, font);
    QTextOption option;
    // A word longer than the line, such as a web address, is broken inside instead of running past
    // the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList out;
    while (out.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The break is found when the width is set, so textLength() has a meaning only after this
        // call.
        line.setLineWidth(width);
        if (out.size() == maxLines - 1) {
            out << text.mid(line.textStart());
            break;
        }
        // Drops the space at which the line was broken.
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // At least one line comes back, even for an empty text, so a height worked out as lines times
    // line height does not fall to 0.
    if (out.isEmpty())
        out << QString();
    return out;
}

// The height of one line of a row text style.
double tileLineHeight(const EntryRowTextStyle& s) {
    // pixelSize() is -1 for a font sized in points; the height of the font then stands in. A 12
    // pixel font with a factor of 1.25 gives 15, unless the font itself is taller. Rounding up to
    // a whole number lets callers cast to int without losing part of a line.
    const double px = s.font.pixelSize() > 0 ? s.font.pixelSize() : QFontMetricsF(s.font).height();
    return std::ceil(std::max(QFontMetricsF(s.font).height(), px * (s.lineHeight > 0 ? s.lineHeight : 1.2)));
}

// Chips placed as the chip flow places them: one after another with a gap
// of 1, a new line (2 below) when the next would pass the width, each line
// pushed to the end when `alignEnd`. Gives the height used.
int placeTileChips(const QList<QSize>& sizes, const QPoint& origin, int width, bool alignEnd,
                   QList<QRect>* out) {
    constexpr double kGap = 1;
    constexpr double kLineGap = 2;
    struct Placed {
        int index;
        double x;
    };
    // Two passes are needed: the height of a line and its shift to the end are known only once all
    // its chips are. Three chips of 30 x 12 in a width of 70 give two lines: the second chip ends
    // at 61, the third would end at 92 and wraps. The height is 12 + 2 + 12 = 26, and with
    // `alignEnd` the lines move right by 9 and 40.
    std::vector<std::vector<Placed>> lines(1);
    double x = 0;
    for (int i = 0; i < sizes.size(); ++i) {
        // The first chip of a line is not tested, so a chip wider than the whole width gets a line
        // to itself instead of leaving an empty one.
        if (!lines.back().empty() && x + sizes[i].width() > width) {
            lines.emplace_back();
            x = 0;
        }
        lines.back().push_back({i, x});
        x += sizes[i].width() + kGap;
    }
    double y = origin.y();
    for (const auto& line : lines) {
        if (line.empty())
            continue;
        int lineHeight = 0;
        for (const auto& p : line)
            lineHeight = std::max(lineHeight, sizes[p.index].height());
        const double used = line.back().x + sizes[line.back().index].width();
        const double shift = alignEnd ? std::max(0.0, width - used) : 0.0;
        for (const auto& p : line) {
            // The rectangles are added in the order of `sizes`. Callers rely on that: rectangle i
            // belongs to tag i when chips are painted and when a tooltip is looked up.
            out->append(
                QRect(QPoint(origin.x() + int(std::round(p.x + shift)), int(std::round(y))), sizes[p.index]));
        }
        y += lineHeight + kLineGap;
    }
    // The loop adds a gap after the last line too, which is taken off here. Without chips there is
    // one empty line, nothing was added and the height is 0.
    const double height = y - origin.y() - (lines.front().empty() ? 0 : kLineGap);
    return int(std::ceil(std::max(0.0, height)));
}

// Size and pixel ratio are part of the key, so a row moved to a screen with another scale gets a
// sharp picture of its own and not a stretched one.
QString tilePixmapKey(const QString& key, const QSize& size, qreal dpr) {
    return key + QStringLiteral("|%1x%2@%3").arg(size.width()).arg(size.height()).arg(dpr);
}

// The cache key of a chip's picture, without its size.
QString tileChipKey(const QString& tag, bool proven, const QString& fontKey) {
    // paintRow() looks chips up under this key and cacheChipPictures() stores them under it, so
    // whatever changes the look of a chip has to be in it for both.
    return QStringLiteral("velkaris.tile.chip|%1|%2|%3").arg(tag).arg(int(proven)).arg(fontKey);
}

// A small picture of a row, drawn once per key, size and pixel ratio.
template <class Paint> QPixmap cachedTilePixmap(const QString& key, const QSize& size, qreal dpr, Paint paint) {
    const QString fullKey = tilePixmapKey(key, size, dpr);
    QPixmap pm;
    if (QPixmapCache::find(fullKey, &pm))
        return pm;
    // The picture is made in device pixels: 14 x 14 at a ratio of 1.5 becomes 21 x 21. With the
    // ratio set on it, `paint` still works in the row's own units.
    pm = QPixmap((QSizeF(size) * dpr).toSize());
    pm.setDevicePixelRatio(dpr);
    // A new pixmap has undefined content, so it must be cleared before anything see-through is
    // painted on it.
    pm.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished before the picture is
        // stored and shared.
        QPainter painter(&pm);
        paint(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    // The cache may drop or refuse a picture at its size limit, so the caller gets the local one
    // and not a second lookup.
    QPixmapCache::insert(fullKey, pm);
    return pm;
}

const QString& chevronIconName() {
    // The name is picked once, on first use, and not on each paint of each row.
    static const QString name = HomeIcons::pick({"chevron_right"});
    return name;
}

const QString& clipIconName() {
    static const QString name = HomeIcons::pick({"attach_file"});
    return name;
}

// Text in one of the row looks, cut with an ellipsis after `maxLines` lines.
class TileText : public QWidget {
public:
    // The style is a function and not a value: it is asked again at each measuring and painting,
    // so a changed font or theme shows without rebuilding the row.
    TileText(QString text, int maxLines, std::function<EntryRowTextStyle(const QWidget*)> styleOf,
             QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_maxLines(maxLines), m_styleOf(std::move(styleOf)) {
        setAccessibleName(m_text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // Clicks pass through the text to the widget under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QString& text() const { return m_text; }
    double lineHeight() const { return tileLineHeight(m_styleOf(this)); }
    bool hasHeightForWidth() const override { return true; }
    // Uses the same line breaking as paintEvent(), so the height asked for fits the lines drawn:
    // two lines of 15 need 30.
    int heightForWidth(int width) const override { return int(lineHeight()) * linesFor(width).size(); }
    QSize sizeHint() const override { return {120, int(lineHeight())}; }
    QSize minimumSizeHint() const override { return {20, int(lineHeight())}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        const EntryRowTextStyle style = m_styleOf(this);
        const double lh = lineHeight();
        const QStringList lines = linesFor(width());
        for (int i = 0; i < lines.size(); ++i)
            style.paint(p, QRectF(0, i * lh, width(), lh), lines[i]);
    }

private:
    QStringList linesFor(int width) const {
        // A single line needs no breaking, and with no width there is nothing to break into. The
        // whole text is returned and the style cuts it when painting.
        if (m_maxLines <= 1 || width <= 0)
            return {m_text};
        return wrapTileLines(m_text, m_styleOf(this).font, width, m_maxLines);
    }

    QString m_text;
    int m_maxLines;
    std::function<EntryRowTextStyle(const QWidget*)> m_styleOf;
};

// A font icon in a colour of the row's look.
class TileIcon : public QWidget {
public:
    // The colour is looked up from the scheme at each paint, so the icon follows a change of
    // theme.
    TileIcon(QString name, int size, std::function<QColor(const KitColorScheme&)> colorOf, QWidget* parent)
        : QWidget(parent), m_name(std::move(name)), m_colorOf(std::move(colorOf)) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        FontIcon::paint(p, m_name, QRectF(rect()), m_colorOf(KitColorScheme::of(this)));
    }

private:
    QString m_name;
    std::function<QColor(const KitColorScheme&)> m_colorOf;
};

// Measuring in computeGeometry() and drawing in paintRow() both start from this style; with
// different ones the cut text would not fit its place.
EntryRowTextStyle plainTitleStyle(const QWidget* w) {
    EntryRowTextStyle s =
        makeEntryRowTextStyle(w->font(), 12, QFont::Medium, KitColorScheme::of(w).onSurface, 1.25);
    return s;
}

} // namespace compact_entry_tile_detail

namespace cet = compact_entry_tile_detail;

// The cut text is one character longer than kPreviewLength, because the ellipsis is added after
// the cut.
QString CompactEntryTile::cutPreview(const QString& text) {
    if (text.size() <= kPreviewLength)
        return text;
    return text.left(kPreviewLength) + QStringLiteral("\u2026");
}

// A count of zero or below means the term is over, and the line then names no number of days.
QString CompactEntryTile::trashLineFor(const EntryWithTags& row, Instant now) {
    const Instant since = TrashTag::effectiveTrashedAt(row.entry.metadata, row.entry.updatedAt);
    const int days = TrashTag::daysUntilPurge(since, now);
    if (days > 0)
        return tr("In trash · %1 days until permanent deletion").arg(days);
    return tr("In trash · scheduled for permanent deletion");
}

CompactEntryTile::CompactEntryTile(Input input, std::function<void(std::int64_t)> onOpen, QWidget* parent)
    : QWidget(parent), m_input(std::move(input)), m_onOpen(std::move(onOpen)) {
    setObjectName(QStringLiteral("compactEntryTile"));
    // Trash goes before draft: an entry with both marks is shown as trashed only.
    m_trashed = TrashedEntryListStyle::isTrashed(m_input.row.tags);
    m_draft = !m_trashed && DraftEntryListStyle::isDraft(m_input.row.tags);
    // Decides between two ways of showing a row. An ordinary row has no child widgets:
    // computeGeometry() works out its places, paintRow() draws them and toolTipAt() answers for
    // them. A trashed or draft row is built from widgets in build() and leaves size and clicks to
    // them. The flags must be set before build(), which branches on them.
    m_painted = !m_trashed && !m_draft;
    setCursor(Qt::PointingHandCursor);
    build();
}

QStringList CompactEntryTile::shownTags() const {
    return PrivateEntryLabels::shownTags(m_input.row.tags, m_input.unlocked);
}

// Tags may be switched on and still give no chips, when shownTags() leaves none to show.
bool CompactEntryTile::drawsChips() const {
    return m_input.showTags && !shownTags().isEmpty();
}

QString CompactEntryTile::trashLine() const {
    return m_trashed ? trashLineFor(m_input.row, m_input.now) : QString();
}

void CompactEntryTile::build() {
    const Entry& e = m_input.row.entry;
    const bool isPrivate = PrivateTag::isPrivate(m_input.row.tags);
    m_private = isPrivate;
    // The text goes through PrivateEntryLabels before it is cut, and the accessible name is taken
    // from the result. A screen reader therefore reads what the row shows, not the content of a
    // locked entry.
    m_preview =
        cutPreview(PrivateEntryLabels::preview(e.content, m_input.row.tags, e.title, m_input.unlocked));
    setAccessibleName(m_preview);
    if (m_painted) {
        m_chipTags = drawsChips() ? shownTags() : QStringList();
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Tells the layout that the height depends on the width, since narrow rows wrap their text
        // and chips.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        // Drops the measured places. geometry() compares only the width, so whatever changes the
        // text, the tags or the font has to clear this too.
        m_geometry = {};
        return;
    }
    // The status is optional; a row without one compares unequal, and its chips are drawn as not
    // proven.
    const bool proven = m_input.status == ProofStatus::confirmed;
    const bool trashed = m_trashed;
    const bool draft = m_draft;
    const bool chips = drawsChips();

    auto* content = new QWidget;

    // Leading marks.
    auto* marks = new QWidget(content);
    auto* markRow = new QHBoxLayout(marks);
    markRow->setContentsMargins(0, 0, 4, 0);
    markRow->setSpacing(0);
    if (trashed) {
        markRow->addWidget(new TrashedEntryLeadingIcon(marks));
    } else if (draft) {
        markRow->addWidget(new DraftEntryLeadingIcon(14, marks));
    } else {
        markRow->addWidget(new cet::TileIcon(
            HomeIcons::pick({"chevron_right"}), 14,
            [](const KitColorScheme& s) { return s.onSurfaceVariant(); }, marks));
    }
    if (isPrivate) {
        markRow->addSpacing(3);
        markRow->addWidget(new PrivateEntryBadge(14, marks));
    }
    if (m_input.hasAttachments) {
        markRow->addSpacing(2);
        auto* clip = new cet::TileIcon(
            HomeIcons::pick({"attach_file"}), 14,
            [trashed, draft](const KitColorScheme& s) {
                if (trashed)
                    return withOpacity(s.error, 0.65);
                if (draft)
                    return withOpacity(s.tertiaryOrSecondary(), 0.75);
                return withOpacity(s.onSurfaceVariant(), 0.9);
            },
            marks);
        clip->setObjectName(QStringLiteral("attachmentClip"));
        clip->setToolTip(tr("Has attachments"));
        markRow->addWidget(clip);
    }

    // The flags are captured by value because the function runs at later measurings and paints,
    // long after build() has returned.
    std::function<EntryRowTextStyle(const QWidget*)> titleStyle = [trashed, draft](const QWidget* w) {
        if (trashed)
            return TrashedEntryListStyle::compactTitleStyle(w->font(), KitColorScheme::of(w));
        if (draft)
            return DraftEntryListStyle::compactTitleStyle(w->font(), KitColorScheme::of(w));
        return cet::plainTitleStyle(w);
    };
    auto* preview = new cet::TileText(m_preview, m_input.wide ? 1 : 2, titleStyle, content);
    preview->setObjectName(QStringLiteral("tilePreview"));
    auto* badge = m_input.status ? new ProofStatusBadge(m_input.status, content) : nullptr;

    QWidget* chipBox = nullptr;
    if (chips) {
        chipBox = new QWidget(content);
        chipBox->setObjectName(QStringLiteral("tileChips"));
        auto* flow = new FlowLayout(1, 2, chipBox);
        // In a wide row the chips end at the right edge; in a narrow one they start at the left
        // under the text.
        flow->setAlignEnd(m_input.wide);
        for (const QString& tag : shownTags())
            flow->addWidget(new EntryTagChip(tag, proven, kChipFontSize, chipBox));
    }
    QWidget* trashText = nullptr;
    if (trashed) {
        trashText = new cet::TileText(
            trashLine(), 2,
            [](const QWidget* w) {
                return TrashedEntryListStyle::subtitleStyle(w->font(), KitColorScheme::of(w));
            },
            content);
        trashText->setObjectName(QStringLiteral("tileTrashLine"));
    }

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (m_input.wide) {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(marks, 0, Qt::AlignVCenter);
        // The stretch of 1 gives the preview all the width that marks, badge and chips leave.
        line->addWidget(preview, 1, Qt::AlignVCenter);
        if (badge) {
            line->addSpacing(6);
            line->addWidget(badge, 0, Qt::AlignVCenter);
        }
        if (chipBox) {
            line->addSpacing(10);
            line->addWidget(chipBox, 0, Qt::AlignVCenter);
        }
        column->addLayout(line);
    } else {
        auto* line = new QHBoxLayout;
        line->setSpacing(0);
        line->addWidget(marks, 0, Qt::AlignTop);
        line->addWidget(preview, 1, Qt::AlignTop);
        if (badge) {
            // The badge sits in the top right corner in a box 15 high; the
            // preview keeps 18 free beside it.
            line->addSpacing(2);
            auto* corner = new QWidget(content);
            corner->setFixedSize(16, 15);
            // The badge is placed by hand, without a layout in the box, because it starts 1 above
            // the top of the box.
            badge->setParent(corner);
            badge->move(0, -1);
            line->addWidget(corner, 0, Qt::AlignTop);
        }
        column->addLayout(line);
    }
    if (trashText) {
        column->addSpacing(3);
        auto* indent = new QHBoxLayout;
        indent->addSpacing(18);
        indent->addWidget(trashText, 1);
        column->addLayout(indent);
    }
    if (!m_input.wide && chipBox) {
        column->addSpacing(4);
        auto* indent = new QHBoxLayout;
        indent->addSpacing(trashed || draft ? 20 : 18);
        indent->addWidget(chipBox, 1);
        column->addLayout(indent);
    }

    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    const std::int64_t id = e.id;
    // The shells get this as their action. mouseReleaseEvent() leaves trashed and draft rows out,
    // so that opening them has a single path.
    auto open = [this, id] {
        if (m_onOpen)
            m_onOpen(id);
    };
    if (trashed) {
        // The 8 below the shell hold the divider, which paintEvent() draws 5 above the bottom
        // edge, outside the coloured row.
        outer->setContentsMargins(0, 0, 0, 8);
        outer->addWidget(
            new TrashedEntryRowShell(content, open, QMargins(4, 2, 4, 2), QMargins(6, 6, 6, 6), this));
    } else if (draft) {
        outer->setContentsMargins(0, 0, 0, 8);
        outer->addWidget(new EntryRowShell(content, open, &DraftEntryRowShell::colorsFor,
                                           QMargins(4, 2, 4, 2), QMargins(6, 6, 6, 6), this));
    } else {
        const int v = chips ? 8 : 4;
        outer->setContentsMargins(12, v, 12, v + 1);
        content->setParent(this);
        outer->addWidget(content);
    }
}

void CompactEntryTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    if (m_painted)
        paintRow(p);
    // The divider under the row.
    if (m_trashed || m_draft) {
        const QColor c = m_trashed ? TrashedEntryListStyle::dividerColor(scheme)
                                   : DraftEntryListStyle::dividerColor(scheme);
        p.fillRect(QRect(16, height() - 5, width() - 32, 1), c);
    } else {
        // The divider takes the last pixel line of the row, the 1 that computeGeometry() adds at
        // the end of the height.
        p.fillRect(QRect(12, height() - 1, width() - 24, 1), withOpacity(scheme.outlineVariant(), 0.35));
    }
}

void CompactEntryTile::mousePressEvent(QMouseEvent* event) {
    // Presses on the marks and the text come up here; taking them makes the
    // release come back to this row.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void CompactEntryTile::mouseReleaseEvent(QMouseEvent* event) {
    // A press that is dragged off the row and released elsewhere opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen &&
        !m_trashed && !m_draft)
        m_onOpen(m_input.row.entry.id);
}

void CompactEntryTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
    if (!m_painted)
        return;
    if (event->type() == QEvent::FontChange) {
        // Line height and chip sizes come from the font while the width stays the same, so
        // geometry() would keep the old places. updateGeometry() then has the layout ask for the
        // new height.
        m_geometry = {};
        updateGeometry();
        update();
    } else if (event->type() == QEvent::LanguageChange) {
        // A locked private row shows a label in the interface's language.
        const Entry& e = m_input.row.entry;
        m_preview =
            cutPreview(PrivateEntryLabels::preview(e.content, m_input.row.tags, e.title, m_input.unlocked));
        setAccessibleName(m_preview);
        m_geometry = {};
        update();
    }
}

bool CompactEntryTile::event(QEvent* event) {
    // A painted row has no children that could carry tooltips, so the text is found by position.
    // Over an empty spot a tooltip still showing is hidden. The event counts as handled either
    // way.
    if (m_painted && event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

bool CompactEntryTile::hasHeightForWidth() const {
    return m_painted || QWidget::hasHeightForWidth();
}

int CompactEntryTile::heightForWidth(int width) const {
    if (!m_painted)
        return QWidget::heightForWidth(width);
    return geometry(width).height;
}

QSize CompactEntryTile::sizeHint() const {
    if (!m_painted)
        return QWidget::sizeHint();
    // 400 stands in while the row has no width yet.
    const int w = width() > 0 ? width() : 400;
    return {w, geometry(w).height};
}

QSize CompactEntryTile::minimumSizeHint() const {
    if (!m_painted)
        return QWidget::minimumSizeHint();
    // One line: the least the row takes at any width (the height at the
    // width it gets comes from heightForWidth). A minimum worked out at the
    // width a new row has before it is laid out, chips stacked in a narrow
    // column, stayed in the list's minimum height and left blank space
    // under the last row.
    const Geometry& g = geometry(std::max(80, width()));
    const int v = m_chipTags.isEmpty() ? 4 : 8;
    // Only the line height is taken from the geometry, and that is the same at any width. With a
    // line of 15 the least height is 4 + 15 + 4 + 1 = 24, or 32 with chips.
    return {80, v + std::max(14, int(g.lineHeight)) + v + 1};
}

QRect CompactEntryTile::badgeRect() const {
    // Rows built from widgets have no measured places and give an empty rectangle, as does a
    // painted row without a status.
    return m_painted ? geometry(width()).badge : QRect();
}

QList<QRect> CompactEntryTile::chipRects() const {
    return m_painted ? geometry(width()).chips : QList<QRect>();
}

QString CompactEntryTile::toolTipAt(const QPoint& pos) const {
    if (!m_painted)
        return {};
    const Geometry& g = geometry(width());
    // The status is tested first because it is read in the next step and may be absent.
    if (m_input.status && g.badge.contains(pos))
        return ProofStatusBadge::tooltipOf(*m_input.status);
    if (m_input.hasAttachments && g.clip.contains(pos))
        return tr("Has attachments");
    if (m_private && g.lock.contains(pos))
        return PrivateEntryLabels::privateEntryText();
    for (int i = 0; i < g.chips.size(); ++i) {
        if (g.chips[i].contains(pos))
            return m_chipTags.value(i);
    }
    return {};
}

const CompactEntryTile::Geometry& CompactEntryTile::geometry(int width) const {
    // Remembers the places for one width, so painting, tooltips and size questions at the same
    // width measure once. The reference points into this store: a call with another width
    // overwrites what it shows, so it should not be kept across such a call.
    if (m_geometry.width != width)
        m_geometry = computeGeometry(width);
    return m_geometry;
}

// The same places the row's widget form gives its parts: 12 in from both
// sides, 4 above and 5 below (8 and 9 with chips); the marks (chevron, lock,
// paper clip) then the text, the badge 6 and the chips 10 after it on one
// line centred on each other; narrow rows top-aligned, with two lines of
// text, the badge in the corner and the chips on their own lines below.
CompactEntryTile::Geometry CompactEntryTile::computeGeometry(int width) const {
    Geometry g;
    g.width = width;
    const bool chips = !m_chipTags.isEmpty();
    const int v = chips ? 8 : 4;
    const int left = 12;
    const int contentWidth = std::max(0, width - 24);
    const EntryRowTextStyle style = cet::plainTitleStyle(this);
    g.lineHeight = cet::tileLineHeight(style);
    const int lh = int(g.lineHeight);

    // Walks from left to right and sets only the horizontal places; the tops follow once the
    // height of the line is known. With the chevron alone the text starts at 12 + 14 + 4 = 30.
    // With lock and clip the marks start at 12, 29 and 45, and the text at 63.
    int x = left;
    g.chevron = QRect(x, 0, 14, 14);
    x += 14;
    if (m_private) {
        x += 3;
        g.lock = QRect(x, 0, 14, 14);
        x += 14;
    }
    if (m_input.hasAttachments) {
        x += 2;
        g.clip = QRect(x, 0, 14, 14);
        x += 14;
    }
    const int marksWidth = x - left + 4;
    const int textLeft = left + marksWidth;

    const QFont chipFont = EntryTagChip::chipFontFor(font(), kChipFontSize);
    QList<QSize> chipSizes;
    int oneLine = 0;
    int widest = 0;
    // Collects the width of all chips on one line, gaps of 1 included, and the widest chip, below
    // which the chip column must not shrink.
    for (const QString& tag : m_chipTags) {
        const QSize s = EntryTagChip::sizeFor(tag, chipFont, kChipFontSize);
        oneLine += s.width() + (chipSizes.isEmpty() ? 0 : 1);
        widest = std::max(widest, s.width());
        chipSizes << s;
    }
    auto moveY = [](QRect& r, int y) { r.moveTop(y); };

    if (m_input.wide) {
        const int badgePart = m_input.status ? 6 + ProofStatusBadge::kSize : 0;
        int chipsWidth = chips ? oneLine : 0;
        int textWidth = contentWidth - marksWidth - badgePart - (chips ? 10 + chipsWidth : 0);
        // The title keeps up to half of the line (less when it is shorter):
        // a row with many tags must still say which entry it is.
        const int shared = contentWidth - marksWidth - badgePart - 10;
        // In a row 400 wide with only the chevron and no badge, `shared` is 376 - 18 - 10 = 348. A
        // preview 300 wide may keep 174 of that. Chips needing 250 on one line would leave it 98,
        // so they wrap within 174 and the text gets the other 174.
        const int keep = std::min(shared / 2, int(std::ceil(QFontMetricsF(style.font).horizontalAdvance(m_preview))));
        if (chips && textWidth < std::max(20, keep)) {
            // Too narrow for one line of chips: they wrap beside the text.
            chipsWidth = std::max(widest, shared - std::max(20, keep));
            textWidth = std::max(0, shared - chipsWidth);
        }
        textWidth = std::max(0, textWidth);
        QList<QRect> placed;
        // The chips are placed from (0, 0) first: their height helps to decide the height of the
        // line, and only that tells where their block starts. They are moved there further down.
        const int chipsHeight =
            chips ? cet::placeTileChips(chipSizes, QPoint(0, 0), chipsWidth, true, &placed) : 0;
        // The tallest part sets the line, and the others are centred in it: beside chips 26 high,
        // a mark of 14 starts 6 below the top.
        const int lineHeight = std::max({14, lh, m_input.status ? ProofStatusBadge::kSize : 0, chipsHeight});
        const int top = v;
        moveY(g.chevron, top + (lineHeight - 14) / 2);
        if (m_private)
            moveY(g.lock, top + (lineHeight - 14) / 2);
        if (m_input.hasAttachments)
            moveY(g.clip, top + (lineHeight - 14) / 2);
        g.text = QRectF(textLeft, top + (lineHeight - lh) / 2, textWidth, lh);
        g.lines = {QFontMetricsF(style.font).elidedText(m_preview, Qt::ElideRight, textWidth)};
        int after = textLeft + textWidth;
        if (m_input.status) {
            g.badge = QRect(after + 6, top + (lineHeight - ProofStatusBadge::kSize) / 2,
                            ProofStatusBadge::kSize, ProofStatusBadge::kSize);
            // Now the right end of the badge, so that the chips keep their distance of 10 from it,
            // or from the text in a row without one.
            after += badgePart;
        }
        if (chips) {
            const QPoint origin(after + 10, top + (lineHeight - chipsHeight) / 2);
            for (const QRect& r : placed)
                g.chips << r.translated(origin);
        }
        g.height = top + lineHeight + v + 1;
        return g;
    }

    // Narrow: the text keeps 18 free beside a badge in the corner.
    const int badgePart = m_input.status ? 2 + 16 : 0;
    const int textWidth = std::max(0, contentWidth - marksWidth - badgePart);
    // The second line still holds all the rest of the text, so each line is cut to the width
    // afterwards. Without any width the breaking is skipped.
    g.lines =
        textWidth > 0 ? cet::wrapTileLines(m_preview, style.font, textWidth, 2) : QStringList{m_preview};
    const QFontMetricsF metrics(style.font);
    for (QString& line : g.lines)
        line = metrics.elidedText(line, Qt::ElideRight, textWidth);
    const int textHeight = lh * int(g.lines.size());
    // 15 is enough for the badge although it is 16 high, because it starts 1 above the top of the
    // line.
    const int lineHeight = std::max({14, textHeight, m_input.status ? 15 : 0});
    const int top = v;
    moveY(g.chevron, top);
    if (m_private)
        moveY(g.lock, top);
    if (m_input.hasAttachments)
        moveY(g.clip, top);
    g.text = QRectF(textLeft, top, textWidth, textHeight);
    if (m_input.status)
        g.badge = QRect(textLeft + textWidth + 2, top - 1, 16, 16);
    int bottom = top + lineHeight;
    if (chips) {
        // The 14 of the chevron and the 4 after it: the chips start under the text of a row that
        // has neither lock nor clip.
        const int indent = 18;
        // The height of the text is already known here, so the chips go straight to their final
        // places, unlike in the wide form.
        const int chipsHeight = cet::placeTileChips(chipSizes, QPoint(left + indent, bottom + 4),
                                                    std::max(0, contentWidth - indent), false, &g.chips);
        bottom += 4 + chipsHeight;
    }
    g.height = bottom + v + 1;
    return g;
}

void CompactEntryTile::paintRow(QPainter& p) {
    const Geometry& g = geometry(width());
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const qreal dpr = devicePixelRatioF();
    // The small pictures are drawn once per look and size and then copied:
    // a screen of rows repeats the same chevrons, clips and chips.
    auto fontIcon = [&](const QString& name, const QRect& rect, const QColor& color) {
        // The colour is part of the key, so after a change of theme new pictures are made and the
        // old ones are no longer found.
        const QString key = QStringLiteral("velkaris.tile.icon|%1|%2").arg(name).arg(color.rgba());
        p.drawPixmap(rect.topLeft(), cet::cachedTilePixmap(key, rect.size(), dpr, [&](QPainter& q, const QRectF& r) {
                         FontIcon::paint(q, name, r, color);
                     }));
    };
    fontIcon(cet::chevronIconName(), g.chevron, scheme.onSurfaceVariant());
    if (m_private) {
        const QString key = QStringLiteral("velkaris.tile.lock|%1").arg(scheme.primary.rgba());
        p.drawPixmap(g.lock.topLeft(), cet::cachedTilePixmap(key, g.lock.size(), dpr, [&](QPainter& q, const QRectF& r) {
                         q.setRenderHint(QPainter::Antialiasing);
                         KitIcons::paint(q, KitIcon::lockRounded, r, scheme.primary);
                     }));
    }
    if (m_input.hasAttachments)
        fontIcon(cet::clipIconName(), g.clip, withOpacity(scheme.onSurfaceVariant(), 0.9));
    // The lines were cut to the width with the geometry.
    const EntryRowTextStyle style = cet::plainTitleStyle(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(style.font);
    p.setPen(style.color);
    // The steps of lineHeight match the height that computeGeometry() reserved for the text.
    for (int i = 0; i < g.lines.size(); ++i)
        p.drawText(QRectF(g.text.left(), g.text.top() + i * g.lineHeight, g.text.width(), g.lineHeight),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, g.lines[i]);
    if (m_input.status)
        fontIcon(ProofStatusBadge::iconOf(*m_input.status), g.badge, ProofStatusBadge::colorOf(*m_input.status));
    if (!g.chips.isEmpty()) {
        // A chip not drawn before is drawn straight onto the row, and its
        // picture is made after the frame: a new list shows dozens of new
        // chips at once.
        const QFont chipFont = EntryTagChip::chipFontFor(font(), kChipFontSize);
        const bool proven = m_input.status == ProofStatus::confirmed;
        const QString fontKey = chipFont.key();
        bool missing = false;
        for (int i = 0; i < g.chips.size(); ++i) {
            const QString key = cet::tileChipKey(m_chipTags[i], proven, fontKey);
            QPixmap picture;
            // Only looks the picture up; cachedTilePixmap() would draw a missing one right here,
            // during the frame.
            if (QPixmapCache::find(cet::tilePixmapKey(key, g.chips[i].size(), dpr), &picture)) {
                p.drawPixmap(g.chips[i].topLeft(), picture);
            } else {
                EntryTagChip::paintChip(p, QRectF(g.chips[i]), m_chipTags[i], proven, chipFont);
                missing = true;
            }
        }
        // The flag keeps one timer per row, however often the row is painted before the timer
        // fires.
        if (missing && !m_chipsQueued) {
            m_chipsQueued = true;
            // With the row as context the call is dropped if the row is deleted first. A delay of
            // 0 runs it once control is back in the event loop.
            QTimer::singleShot(0, this, [this] { cacheChipPictures(); });
        }
    }
}

void CompactEntryTile::cacheChipPictures() {
    // Cleared first, so that a later paint that misses a picture can queue the work again.
    m_chipsQueued = false;
    // Asked anew, since the row may have changed its width since the paint that queued this.
    const Geometry& g = geometry(width());
    const QFont chipFont = EntryTagChip::chipFontFor(font(), kChipFontSize);
    const bool proven = m_input.status == ProofStatus::confirmed;
    const QString fontKey = chipFont.key();
    for (int i = 0; i < g.chips.size() && i < m_chipTags.size(); ++i) {
        const QString& tag = m_chipTags[i];
        // The returned picture is not needed, only its entry in the cache. If another row has
        // stored the same chip in the meantime, that one is found and nothing is drawn. No repaint
        // follows, because the row already shows its chips, drawn directly.
        cet::cachedTilePixmap(cet::tileChipKey(tag, proven, fontKey), g.chips[i].size(), devicePixelRatioF(),
                              [&](QPainter& q, const QRectF& r) { EntryTagChip::paintChip(q, r, tag, proven, chipFont); });
    }
}

} // namespace velkaris
