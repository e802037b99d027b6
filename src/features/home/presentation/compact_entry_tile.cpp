// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "compact_entry_tile.h"

#include "core/tags/tag_utils.h"
#include "features/capture/presentation/private_entry_badge.h"
#include "features/capture/presentation/private_entry_labels.h"
#include "features/home/presentation/home_icons.h"
#include "features/home/presentation/proof_status_badge.h"
#include "shared/widgets/draft_entry_list_style.h"
#include "shared/widgets/draft_entry_row_shell.h"
#include "shared/widgets/entry_row_shell.h"
#include "shared/widgets/entry_tag_chip.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/trashed_entry_list_style.h"
#include "shared/widgets/trashed_entry_row_shell.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace velkaris {

namespace compact_entry_tile_detail {

enum class TextRole { title, trashLine };

// Text in one of the row looks, cut with an ellipsis after `maxLines` lines.
class TileText : public QWidget {
public:
    TileText(QString text, int maxLines, std::function<EntryRowTextStyle(const QWidget*)> styleOf, QWidget* parent)
        : QWidget(parent), m_text(std::move(text)), m_maxLines(maxLines), m_styleOf(std::move(styleOf)) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    const QString& text() const { return m_text; }
    double lineHeight() const {
        const EntryRowTextStyle s = m_styleOf(this);
        const double px = s.font.pixelSize() > 0 ? s.font.pixelSize() : QFontMetricsF(s.font).height();
        return std::ceil(std::max(QFontMetricsF(s.font).height(), px * (s.lineHeight > 0 ? s.lineHeight : 1.2)));
    }
    bool hasHeightForWidth() const override { return true; }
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
        for (int i = 0; i < lines.size(); ++i) style.paint(p, QRectF(0, i * lh, width(), lh), lines[i]);
    }

private:
    // The text broken into at most `maxLines` lines; the last one keeps the
    // rest, which the style cuts with an ellipsis.
    QStringList linesFor(int width) const {
        if (m_maxLines <= 1 || width <= 0) return {m_text};
        const EntryRowTextStyle style = m_styleOf(this);
        QTextLayout layout(m_text, style.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QStringList out;
        while (out.size() < m_maxLines) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(width);
            if (out.size() == m_maxLines - 1) {
                out << m_text.mid(line.textStart());
                break;
            }
            out << m_text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        if (out.isEmpty()) out << QString();
        return out;
    }

    QString m_text;
    int m_maxLines;
    std::function<EntryRowTextStyle(const QWidget*)> m_styleOf;
};

// A font icon in a colour of the row's look.
class TileIcon : public QWidget {
public:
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

EntryRowTextStyle plainTitleStyle(const QWidget* w) {
    EntryRowTextStyle s = makeEntryRowTextStyle(w->font(), 12, QFont::Medium, KitColorScheme::of(w).onSurface, 1.25);
    return s;
}

} // namespace compact_entry_tile_detail

namespace cet = compact_entry_tile_detail;

QString CompactEntryTile::cutPreview(const QString& text) {
    if (text.size() <= kPreviewLength) return text;
    return text.left(kPreviewLength) + QStringLiteral("\u2026");
}

QString CompactEntryTile::trashLineFor(const EntryWithTags& row, Instant now) {
    const Instant since = TrashTag::effectiveTrashedAt(row.entry.metadata, row.entry.updatedAt);
    const int days = TrashTag::daysUntilPurge(since, now);
    if (days > 0) return tr("In trash · %1 days until permanent deletion").arg(days);
    return tr("In trash · scheduled for permanent deletion");
}

CompactEntryTile::CompactEntryTile(Input input, std::function<void(std::int64_t)> onOpen, QWidget* parent)
    : QWidget(parent), m_input(std::move(input)), m_onOpen(std::move(onOpen)) {
    setObjectName(QStringLiteral("compactEntryTile"));
    m_trashed = TrashedEntryListStyle::isTrashed(m_input.row.tags);
    m_draft = !m_trashed && DraftEntryListStyle::isDraft(m_input.row.tags);
    setCursor(Qt::PointingHandCursor);
    build();
}

QStringList CompactEntryTile::shownTags() const {
    const QStringList& tags = m_input.row.tags;
    if (m_input.unlocked || !PrivateTag::isPrivate(tags)) return tags;
    QStringList out;
    for (const QString& t : tags) {
        const QString upper = t.toUpper();
        if (upper == QLatin1String("PRIVATE") || upper == QLatin1String("PRIVAT")) out << t;
    }
    return out;
}

bool CompactEntryTile::drawsChips() const { return m_input.showTags && !shownTags().isEmpty(); }

QString CompactEntryTile::trashLine() const { return m_trashed ? trashLineFor(m_input.row, m_input.now) : QString(); }

void CompactEntryTile::build() {
    const Entry& e = m_input.row.entry;
    const bool isPrivate = PrivateTag::isPrivate(m_input.row.tags);
    m_preview = cutPreview(PrivateEntryLabels::preview(e.content, m_input.row.tags, e.title, m_input.unlocked));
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
        markRow->addWidget(new cet::TileIcon(HomeIcons::pick({"chevron_right"}), 14,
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
                if (trashed) return withOpacity(s.error, 0.65);
                if (draft) return withOpacity(s.tertiaryOrSecondary(), 0.75);
                return withOpacity(s.onSurfaceVariant(), 0.9);
            },
            marks);
        clip->setObjectName(QStringLiteral("attachmentClip"));
        clip->setToolTip(tr("Has attachments"));
        markRow->addWidget(clip);
    }

    std::function<EntryRowTextStyle(const QWidget*)> titleStyle = [trashed, draft](const QWidget* w) {
        if (trashed) return TrashedEntryListStyle::compactTitleStyle(w->font(), KitColorScheme::of(w));
        if (draft) return DraftEntryListStyle::compactTitleStyle(w->font(), KitColorScheme::of(w));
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
        flow->setAlignEnd(m_input.wide);
        for (const QString& tag : shownTags()) flow->addWidget(new EntryTagChip(tag, proven, kChipFontSize, chipBox));
    }
    QWidget* trashText = nullptr;
    if (trashed) {
        trashText = new cet::TileText(
            trashLine(), 2,
            [](const QWidget* w) { return TrashedEntryListStyle::subtitleStyle(w->font(), KitColorScheme::of(w)); },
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
    auto open = [this, id] {
        if (m_onOpen) m_onOpen(id);
    };
    if (trashed) {
        outer->setContentsMargins(0, 0, 0, 8);
        outer->addWidget(new TrashedEntryRowShell(content, open, QMargins(4, 2, 4, 2), QMargins(6, 6, 6, 6), this));
    } else if (draft) {
        outer->setContentsMargins(0, 0, 0, 8);
        outer->addWidget(new EntryRowShell(content, open, &DraftEntryRowShell::colorsFor, QMargins(4, 2, 4, 2),
                                           QMargins(6, 6, 6, 6), this));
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
    // The divider under the row.
    if (m_trashed || m_draft) {
        const QColor c =
            m_trashed ? TrashedEntryListStyle::dividerColor(scheme) : DraftEntryListStyle::dividerColor(scheme);
        p.fillRect(QRect(16, height() - 5, width() - 32, 1), c);
    } else {
        p.fillRect(QRect(12, height() - 1, width() - 24, 1), withOpacity(scheme.outlineVariant(), 0.35));
    }
}

void CompactEntryTile::mousePressEvent(QMouseEvent* event) {
    // Presses on the marks and the text come up here; taking them makes the
    // release come back to this row.
    event->setAccepted(event->button() == Qt::LeftButton);
}

void CompactEntryTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onOpen && !m_trashed &&
        !m_draft)
        m_onOpen(m_input.row.entry.id);
}

void CompactEntryTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
}

} // namespace velkaris
