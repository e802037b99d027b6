/*
 * Shows a coloured title, a count and a scrolling list of entries in a frameless dialog along the
 * bottom of its host window. showEntryListSheet() builds the sheet, places it and then opens it. A
 * click on a row passes its entry id to openRow(), which closes the sheet and runs the stored
 * callback; the one made by openEntriesThrough() pushes the entry's route. Rows are built once in
 * the constructor, while the count is written again when the language changes.
 */
#include "shared/widgets/entry_list_sheet.h"

#include "core/router/app_router.h"
#include "core/router/app_routes.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/kit_icons.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace velkaris {

namespace {

constexpr int kDotSize = 12;
constexpr int kIconSize = 20;
// Shared by the row's height and its text cutting, so the room reserved and the lines drawn stay
// in step.
constexpr int kLabelLines = 2;

// A dot of the tag's colour.
class ColorDot : public QWidget {
public:
    ColorDot(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
        setFixedSize(kDotSize, kDotSize);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// A 1-point rule in the faint outline of the current theme.
class SheetDivider : public QWidget {
public:
    explicit SheetDivider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The colour is looked up at each paint, so a theme change needs no more than a repaint.
        QPainter(this).fillRect(rect(), KitColorScheme::of(this).outlineVariant());
    }
};

// One entry: an article icon and the label on at most two lines, cut with an ellipsis.
class SheetRow : public QWidget {
public:
    SheetRow(const TagEntryRef& ref, const QColor& color, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), m_label(ref.label), m_color(color), m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves; the underMouse() tint in
        // paintEvent() depends on it.
        setAttribute(Qt::WA_Hover);
        setAccessibleName(ref.label);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetricsF m(font());
        // Room for two lines is kept even for a short label, so rows in one font are equally tall.
        // A line spacing of 17.5 gives max(20, 35) + 16 = 51; a spacing of 8 gives max(20, 16) +
        // 16 = 36, where the icon decides.
        return {320, int(std::ceil(std::max<double>(kIconSize, m.lineSpacing() * kLabelLines) + 2 * kPadV))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (underMouse()) p.fillRect(rect(), withOpacity(m_color, 0.08));
        const QRectF iconRect(kPadH, (height() - kIconSize) / 2.0, kIconSize, kIconSize);
        KitIcons::paint(p, KitIcon::article, iconRect, m_color);
        const double textLeft = iconRect.right() + 14;
        // The icon ends at 16 + 20 = 36, so text starts at 50, and a row 320 wide leaves 320 - 50
        // - 16 = 254 for it. The floor of 10 keeps the width positive in a very narrow row.
        const double textWidth = std::max(10.0, width() - textLeft - kPadH);
        p.setPen(palette().color(QPalette::WindowText));
        const QStringList lines = elidedLines(m_label, font(), textWidth);
        const QFontMetricsF m(font());
        // Centres the lines as a group: in a row 51 high with a spacing of 17.5, one line starts
        // at 16.75 and two start at 8.
        double y = (height() - m.lineSpacing() * lines.size()) / 2.0;
        for (const QString& line : lines) {
            p.drawText(QRectF(textLeft, y, textWidth, m.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
            y += m.lineSpacing();
        }
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Letting go outside the row cancels the click. The callback can close the sheet, so it
        // comes last.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
    }

private:
    static constexpr int kPadH = 16;
    static constexpr int kPadV = 8;

    static QStringList elidedLines(const QString& text, const QFont& font, double width) {
        QTextLayout layout(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')), font);
        QStringList lines;
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            // The last permitted line takes all the remaining text, not just what the layout put
            // on it, so that elidedText() sees the overflow and adds the ellipsis. A label that
            // wraps to three lines keeps its first as it is, then has the second and third joined
            // and cut to the width.
            if (lines.size() == kLabelLines - 1) {
                const QString rest = layout.text().mid(line.textStart());
                lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
                break;
            }
            lines << layout.text().mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (lines.isEmpty()) lines << QString();
        return lines;
    }

    QString m_label;
    QColor m_color;
    std::function<void()> m_onTap;
};

} // namespace

EntryListSheet::EntryListSheet(const QString& title, const QColor& color, QList<TagEntryRef> refs,
                               OpenEntry openEntry, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_refs(std::move(refs)),
      m_openEntry(std::move(openEntry)) {
    setModal(true);
    setObjectName(QStringLiteral("entryListSheet"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 8);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout();
    header->setContentsMargins(16, 6, 16, 10);
    header->setSpacing(10);
    header->addWidget(new ColorDot(color, this), 0, Qt::AlignVCenter);
    // One line, cut with an ellipsis to the room the header leaves.
    auto* titleLabel = new ElidedLabel(title, this);
    QFont titleFont = kitFont(KitTextRole::titleMedium, font());
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    // The title's own width hint is ignored, so a long title is cut instead of widening the sheet
    // or pushing the count aside.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_title = titleLabel;
    header->addWidget(m_title, 1);
    m_count = new QLabel(this);
    m_count->setFont(kitFont(KitTextRole::bodySmall, font()));
    header->addWidget(m_count, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    layout->addWidget(new SheetDivider(this));

    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    for (const TagEntryRef& ref : m_refs) {
        // The id is copied into the callback, which runs long after the loop's reference is gone.
        const std::int64_t id = ref.entryId;
        auto* row = new SheetRow(ref, color, [this, id] { openRow(id); }, list);
        rows->addWidget(row);
        m_rows.append(row);
    }
    // Takes up spare height, so a short list stays at the top.
    rows->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    retranslate();
}

QString EntryListSheet::countText() const { return m_count->text(); }

void EntryListSheet::retranslate() {
    m_count->setText(tr("%n · Entries", nullptr, int(m_refs.size())));
}

void EntryListSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
}

// The callback is copied to a local first, so nothing after accept() reads a member, even if
// closing leads to the sheet being deleted.
void EntryListSheet::openRow(std::int64_t entryId) {
    // The sheet goes first, so the entry view opens on the page beneath it.
    OpenEntry open = m_openEntry;
    accept();
    if (open) open(entryId);
}

void EntryListSheet::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    // The sheet shares the page's colour; its edges mark where it starts. In a
    // window wider than the sheet the page shows on both sides, so the sides
    // are drawn too, or the rows seem to run on into the chart beside them.
    QPainter p(this);
    const QColor edge = KitColorScheme::of(this).outline;
    p.fillRect(QRect(0, 0, width(), 1), edge);
    p.fillRect(QRect(0, 0, 1, height()), edge);
    p.fillRect(QRect(width() - 1, 0, 1, height()), edge);
}

void EntryListSheet::placeAtBottom() {
    // A top-level window's geometry is in screen coordinates, as is the dialog's own, so the two
    // can be combined directly. Without a parent the screen's free area is used, and without a
    // screen a fixed rectangle.
    const QWidget* host = parentWidget() ? parentWidget()->window() : nullptr;
    const QRect area = host ? host->geometry() : (screen() ? screen()->availableGeometry() : QRect(0, 0, 800, 600));
    const int width = std::min(area.width(), kMaxWidth);
    // As tall as the header and every row (the scroll area's own hint is a
    // guess of its own), then capped.
    const int wanted = sizeHint().height() - m_scroll->sizeHint().height() + m_scroll->widget()->sizeHint().height();
    // The cap is applied last and wins over the floor of 140. With a cap of 600, a wanted height
    // of 90 becomes 140 and one of 900 becomes 600; with a cap of 120 both become 120.
    const int height = std::min(int(area.height() * kMaxHeightFactor), std::max(wanted, 140));
    // QRect::bottom() is the last row inside the rectangle, hence the + 1: an area from 0 with
    // height 800 has its bottom at 799, and a sheet 300 high starts at 500 and ends exactly there.
    setGeometry(area.left() + (area.width() - width) / 2, area.bottom() - height + 1, width, height);
}

EntryListSheet::OpenEntry openEntriesThrough(ProviderContainer& container) {
    // The router lives as long as the container; a sheet outliving it (while
    // the application closes) opens nothing rather than reach a dead stack.
    std::weak_ptr<AppRouter> router = container.read(appRouterProvider);
    return [router](std::int64_t entryId) {
        // The locked pointer keeps the router alive until push() returns.
        if (const std::shared_ptr<AppRouter> r = router.lock()) r->push(AppRoutes::entryView(entryId));
    };
}

EntryListSheet* showEntryListSheet(ProviderContainer& container, QWidget* context, const QString& title,
                                   const QColor& color, QList<TagEntryRef> refs) {
    auto* sheet = new EntryListSheet(title, color, std::move(refs), openEntriesThrough(container),
                                     context ? context->window() : nullptr);
    // The sheet deletes itself once closed, so the returned pointer is good only until then and
    // the caller must not delete it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->placeAtBottom();
    // open() returns at once, without waiting for the sheet to close; the sheet is placed
    // beforehand so that it first appears in its final position.
    sheet->open();
    return sheet;
}

} // namespace velkaris
