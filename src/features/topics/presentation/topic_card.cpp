// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "topic_card.h"

#include "core/tags/tag_utils.h"
#include "features/topics/domain/topic_recency.h"
#include "features/topics/presentation/mindboard_card_background.h"
#include "features/topics/presentation/topic_recency_labels.h"
#include "shared/utils/markdown_escapes.h"
#include "shared/widgets/elided_label.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace velkaris {

namespace topic_card_detail {

constexpr int kLeft = 14, kTop = 10, kRight = 8, kBottom = 10;
constexpr int kHeaderHeight = 20;
constexpr int kActionWidth = 26, kActionHeight = 28;

// One shape for the fill, the border and the background's mask, so that a new radius changes the
// three together.
QPainterPath cardShape(const QRectF& r) {
    QPainterPath path;
    path.addRoundedRect(r, TopicCard::kRadius, TopicCard::kRadius);
    return path;
}

// The border and the accent bar, drawn over the background picture; it
// lets every tap through.
class CardFrame : public QWidget {
public:
    explicit CardFrame(TopicCard* card) : QWidget(card), m_card(card) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor kind = TopicCard::kindColor(m_card->card().kind, KitColorScheme::of(this));
        // Pulled in by 0.6, half of the 1.2 wide pen below, so that the outer half of the stroke
        // is not cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
        const QPainterPath shape = cardShape(r);
        // The clip bends the accent bar into the rounded corners on the left. It must be gone
        // again before the border is drawn, or the half of the stroke outside the shape would be
        // lost.
        p.save();
        p.setClipPath(shape);
        p.fillRect(QRectF(r.left(), r.top(), TopicCard::kAccentWidth, r.height()), withOpacity(kind, 0.72));
        p.restore();
        p.setPen(QPen(withOpacity(kind, 0.38), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(shape);
    }

private:
    TopicCard* m_card;
};

// The best entries, one row of 16.5 each, fading out where the card cuts
// the list.
class PreviewList : public QWidget {
public:
    explicit PreviewList(TopicCard* card) : QWidget(card), m_card(card) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Worked out anew at each paint from the present height, through the same function as
        // currentPreviewLayout(), so that what that reports is what is drawn.
        const TopicCard::PreviewLayout layout = TopicCard::previewLayout(m_card->card(), height());
        if (layout.lines == 0)
            return;
        const KitColorScheme& scheme = KitColorScheme::of(this);
        const QColor kind = TopicCard::kindColor(m_card->card().kind, scheme);
        const QColor muted = scheme.onSurfaceVariant();
        QPainter out(this);
        // Has to return before the block is made: without labels the block would have no height
        // and the image would be null.
        if (m_card->card().previewEntries.empty()) {
            out.setFont(kitFont(KitTextRole::bodySmall, font()));
            out.setPen(muted);
            out.drawText(QRectF(0, 0, width(), TopicCard::kPreviewRowHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("—"));
            return;
        }
        const int shown = int(layout.labels.size());
        const double blockHeight = shown * TopicCard::kPreviewRowHeight;
        const qreal dpr = devicePixelRatioF();
        // The rows go into a picture of their own because the fade lowers the alpha of everything
        // below it; painted straight on the widget it would eat into the card behind the list as
        // well. Three rows are 49.5 high, rounded up to 50, which makes 100 device pixels at a
        // ratio of 2.
        QImage block(QSize(width(), int(std::ceil(blockHeight))) * dpr, QImage::Format_ARGB32_Premultiplied);
        block.setDevicePixelRatio(dpr);
        block.fill(Qt::transparent);
        {
            QPainter p(&block);
            p.setRenderHint(QPainter::Antialiasing);
            p.setRenderHint(QPainter::TextAntialiasing);
            QFont plain = font();
            plain.setPixelSize(11);
            plain.setWeight(QFont::Light);
            QFont draft = plain;
            draft.setWeight(QFont::DemiBold);
            draft.setItalic(true);
            const QColor tertiary = scheme.tertiaryOrSecondary();
            for (int i = 0; i < shown; ++i) {
                const EntryWithTags& entry = m_card->card().previewEntries[size_t(i)];
                const bool isDraft = DraftTag::isDraft(entry.tags);
                const double top = i * TopicCard::kPreviewRowHeight;
                const double mid = top + TopicCard::kPreviewRowHeight / 2;
                p.setPen(Qt::NoPen);
                p.setBrush(isDraft ? withOpacity(tertiary, 0.85) : withOpacity(kind, 0.55));
                p.drawEllipse(QPointF(1.5, mid), 1.5, 1.5);
                p.setFont(isDraft ? draft : plain);
                p.setPen(isDraft ? withOpacity(tertiary, 0.95) : muted);
                const QRectF text(9, top, width() - 9, TopicCard::kPreviewRowHeight);
                // Measured with the font just set, since the bolder, slanted draft font has other
                // widths than the plain one.
                const QString label =
                    QFontMetricsF(p.font()).elidedText(layout.labels[i], Qt::ElideRight, text.width());
                p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, label);
            }
            if (layout.cut) {
                // Opaque down to (h - f) / h, then to transparent at the bottom.
                QLinearGradient mask(0, 0, 0, blockHeight);
                mask.setColorAt(0, Qt::black);
                mask.setColorAt(TopicCard::fadeStart(blockHeight), Qt::black);
                mask.setColorAt(1, Qt::transparent);
                p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                p.fillRect(QRectF(0, 0, width(), blockHeight), mask);
            }
        }
        out.drawImage(QPointF(0, 0), block);
    }

private:
    TopicCard* m_card;
};

QToolButton* makeAction(QWidget* parent, const char* name) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setAutoRaise(true);
    button->setIconSize(QSize(18, 18));
    button->setFixedSize(kActionWidth, kActionHeight);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace topic_card_detail

namespace tcd = topic_card_detail;

TopicCard::TopicCard(MindboardCard card, Actions actions, QWidget* parent)
    : QWidget(parent), m_card(std::move(card)), m_actions(std::move(actions)) {
    setObjectName(QStringLiteral("topicCard"));
    setCursor(Qt::PointingHandCursor);
    // The first child, hence the lowest in the stacking order: the labels and buttons created
    // after it stay above the picture.
    m_background = new MindboardCardBackground(this);
    m_background->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_frame = new tcd::CardFrame(this);

    m_icon = new QLabel(this);
    m_icon->setFixedSize(16, 16);
    m_name = new ElidedLabel(QString(), this);
    m_name->setObjectName(QStringLiteral("topicCardName"));
    QFont nameFont = kitFont(KitTextRole::bodyMedium, font());
    nameFont.setBold(true);
    m_name->setFont(nameFont);

    m_chip = new QLabel(this);
    m_chip->setObjectName(QStringLiteral("topicCardKind"));
    QFont chipFont = kitFont(KitTextRole::labelSmall, font());
    chipFont.setWeight(QFont::DemiBold);
    m_chip->setFont(chipFont);
    m_chip->setAlignment(Qt::AlignCenter);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("topicCardCount"));
    m_count->setFixedSize(18, 18);
    m_count->setAlignment(Qt::AlignCenter);
    QFont countFont = font();
    countFont.setPixelSize(10);
    countFont.setWeight(QFont::DemiBold);
    m_count->setFont(countFont);

    m_merge = tcd::makeAction(this, "topicCardMerge");
    m_star = tcd::makeAction(this, "topicCardStar");
    m_dismiss = tcd::makeAction(this, "topicCardDismiss");
    // The buttons look up m_actions when clicked, so setCard() can swap the callbacks without
    // connecting anew. An empty callback is skipped.
    connect(m_merge, &QToolButton::clicked, this, [this] {
        if (m_actions.merge)
            m_actions.merge();
    });
    connect(m_star, &QToolButton::clicked, this, [this] {
        if (m_actions.toggleStar)
            m_actions.toggleStar();
    });
    connect(m_dismiss, &QToolButton::clicked, this, [this] {
        if (m_actions.dismiss)
            m_actions.dismiss();
    });

    m_recency = new QLabel(this);
    m_recency->setObjectName(QStringLiteral("topicCardRecency"));
    QFont recencyFont = font();
    recencyFont.setPixelSize(10);
    m_recency->setFont(recencyFont);

    m_previews = new tcd::PreviewList(this);
    m_previews->setObjectName(QStringLiteral("topicCardPreviews"));
    refresh();
}

void TopicCard::setCard(MindboardCard card, Actions actions) {
    // Read before the new actions overwrite the old ones. Callbacks cannot be compared with each
    // other, so only the presence of a merge offer counts as a change, while the new callbacks are
    // taken over even for an equal card.
    const bool hadMerge = static_cast<bool>(m_actions.merge);
    m_actions = std::move(actions);
    if (card == m_card && hadMerge == static_cast<bool>(m_actions.merge))
        return;
    m_card = std::move(card);
    refresh();
}

QColor TopicCard::kindColor(MindboardCardKind kind, const KitColorScheme& scheme) {
    switch (kind) {
    case MindboardCardKind::pinned:
        return QColor(0xE3, 0xA5, 0x2E);
    case MindboardCardKind::active:
        return scheme.primary;
    case MindboardCardKind::recommended:
        return QColor(0x1E, 0x97, 0xAD);
    }
    return scheme.primary;
}

QColor TopicCard::currentKindColor() const {
    return kindColor(m_card.kind, KitColorScheme::of(this));
}

QString TopicCard::kindLabel() const {
    switch (m_card.kind) {
    case MindboardCardKind::pinned:
        return tr("Pinned");
    case MindboardCardKind::active:
        return tr("Active");
    case MindboardCardKind::recommended:
        return tr("Suggestion");
    }
    return QString();
}

// A title of blanks counts as missing. Only the content is unescaped, and only up to its first
// line break: content that starts with an empty line gives "…", not the text of its second line.
QString TopicCard::entryLabel(const EntryWithTags& entry) {
    const QString title = entry.entry.title.value_or(QString()).trimmed();
    if (!title.isEmpty())
        return title;
    const QString first = MarkdownEscapes::unescape(entry.entry.content.section(QLatin1Char('\n'), 0, 0)).trimmed();
    return first.isEmpty() ? QStringLiteral("…") : first;
}

// The fade takes 55 percent of the block, but at most 57.75 pixels, which is three and a half
// rows. Four rows are 66 high: the fade is 36.3 and starts at 0.45. Ten rows are 165 high: the
// fade is capped and starts at 0.65. The check for 0 keeps the division defined.
double TopicCard::fadeStart(double h) {
    if (h <= 0)
        return 1.0;
    const double f = std::min(0.55 * h, 57.75);
    return (h - f) / h;
}

TopicCard::PreviewLayout TopicCard::previewLayout(const MindboardCard& card, double height) {
    PreviewLayout layout;
    if (height <= 0)
        return layout;
    // A height of 60 holds 3.6 rows, so 3 lines; anything above 0 gives at least one line, and a
    // tall card stops at 24.
    layout.lines = std::clamp(int(std::floor(height / kPreviewRowHeight)), 1, kMaxPreviewRows);
    // Cut also when the topic has more entries than lines although all previews fit: 2 previews of
    // 10 entries in 3 lines give 2 labels that fade.
    layout.cut = layout.lines < int(card.previewEntries.size()) || layout.lines < card.entryCount;
    const int shown = std::min(layout.lines, int(card.previewEntries.size()));
    for (int i = 0; i < shown; ++i)
        layout.labels.append(entryLabel(card.previewEntries[size_t(i)]));
    return layout;
}

TopicCard::PreviewLayout TopicCard::currentPreviewLayout() const {
    return previewLayout(m_card, m_previews->height());
}

// The order matters: the visibility of the merge button and the recency label and the chip's text
// decide the geometry, so layoutContent() has to come after them. update() repaints the card's own
// fill in the new kind colour.
void TopicCard::refresh() {
    m_background->setVisible(m_card.backgroundImagePath || m_card.backgroundLinkUrl);
    m_background->setSources(m_card.backgroundImagePath, m_card.backgroundLinkUrl);
    m_merge->setVisible(static_cast<bool>(m_actions.merge));
    retranslate();
    layoutContent();
    update();
}

// Sets the texts, icons and colours that depend on the card, the language or the palette. It reads
// only m_card and the scheme, so it can run again at any time, but needs layoutContent()
// afterwards because the chip's width and the recency row may change.
void TopicCard::retranslate() {
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QColor kind = currentKindColor();
    const QColor muted = scheme.onSurfaceVariant();
    m_background->setLook(MindboardCardBackground::cardLook(kind, scheme.surface));
    const char* icon = m_card.kind == MindboardCardKind::pinned   ? "star"
                       : m_card.kind == MindboardCardKind::active ? "bolt"
                                                                  : "auto_awesome";
    m_icon->setPixmap(
        FontIcon::pixmap(QString::fromLatin1(icon), 16, withOpacity(kind, 0.85), devicePixelRatioF()));
    m_name->setFullText(m_card.topic.name);
    m_name->setToolTip(m_card.topic.name);
    QPalette namePalette = m_name->palette();
    namePalette.setColor(QPalette::WindowText, scheme.onSurface);
    m_name->setPalette(namePalette);

    m_chip->setText(kindLabel());
    // HexArgb writes the alpha into the colour; the default form of name() drops it and the border
    // would come out solid.
    m_chip->setStyleSheet(
        QStringLiteral("QLabel { color: %1; border: 1px solid %2; border-radius: 8px; "
                       "padding: 0px 6px; }")
            .arg(kind.name(QColor::HexArgb), withOpacity(kind, 0.35).name(QColor::HexArgb)));
    m_count->setText(QString::number(m_card.entryCount));
    m_count->setToolTip(TopicRecencyLabels::entryCount(m_card.entryCount));
    m_count->setStyleSheet(
        QStringLiteral("QLabel { color: %1; background: %2; border-radius: 9px; }")
            .arg(scheme.onSurface.name(QColor::HexArgb), withOpacity(kind, 0.18).name(QColor::HexArgb)));

    m_merge->setToolTip(tr("Merge topics"));
    m_merge->setIcon(FontIcon::icon(u"merge_type", kind));
    const bool starred = m_card.topic.starred;
    m_star->setToolTip(starred ? tr("Remove star") : tr("Star topic"));
    m_star->setIcon(FontIcon::icon(starred ? u"star" : u"star_border", starred ? kind : muted));
    m_dismiss->setToolTip(tr("Not interested"));
    m_dismiss->setIcon(FontIcon::icon(u"visibility_off", muted));

    // Without a recency the label is hidden, and layoutContent() gives its row to the previews.
    const auto recency = TopicRecency::resolve(m_card.lastEditedAt, m_card.lastViewedAt);
    m_recency->setVisible(recency.has_value());
    if (recency)
        m_recency->setText(TopicRecencyLabels::format(*recency));
    QPalette recencyPalette = m_recency->palette();
    recencyPalette.setColor(QPalette::WindowText, muted);
    m_recency->setPalette(recencyPalette);
}

void TopicCard::layoutContent() {
    m_background->setGeometry(rect());
    m_background->setMask(QRegion(tcd::cardShape(QRectF(rect())).toFillPolygon().toPolygon()));
    m_frame->setGeometry(rect());
    m_frame->raise();
    const int w = width(), h = height();
    const int left = tcd::kLeft, right = w - tcd::kRight;
    int y = tcd::kTop;
    m_icon->setGeometry(left, y + (tcd::kHeaderHeight - 16) / 2, 16, 16);
    m_name->setGeometry(left + 24, y, std::max(0, right - left - 24), tcd::kHeaderHeight);
    y += tcd::kHeaderHeight + 3;

    // The actions from the right edge, then the chip and badge in what is left.
    int x = right;
    // From the right: dismiss, star, merge. isHidden() asks for the button's own flag; isVisible()
    // would be false for all of them while the card itself is not on screen yet, as in the
    // constructor.
    for (QToolButton* action : {m_dismiss, m_star, m_merge}) {
        if (action->isHidden())
            continue;
        x -= tcd::kActionWidth;
        action->setGeometry(x, y, tcd::kActionWidth, tcd::kActionHeight);
    }
    // Room for the chip once the badge (18) and a gap of 4 on both its sides are taken off. A card
    // 200 wide with two actions leaves 140 - 14 - 26 = 100, with the merge button 74.
    const int chipSpace = std::max(0, x - left - 4 - 18 - 4);
    const int chipWidth = std::min(m_chip->sizeHint().width(), chipSpace);
    const int chipHeight = 18;
    m_chip->setGeometry(left, y + (tcd::kActionHeight - chipHeight) / 2, chipWidth, chipHeight);
    // A chip squeezed below 24 is hidden, and the badge moves to the left edge in its place.
    m_chip->setVisible(chipWidth >= 24);
    const int badgeX = m_chip->isHidden() ? left : left + chipWidth + 4;
    m_count->setGeometry(badgeX, y + (tcd::kActionHeight - 18) / 2, 18, 18);
    y += tcd::kActionHeight;
    if (!m_recency->isHidden()) {
        y += 2;
        const int lh = QFontMetrics(m_recency->font()).height();
        m_recency->setGeometry(left, y, std::max(0, right - left), lh);
        y += lh;
    }
    y += 3;
    // On a card too low for the list the height is 0, for which previewLayout() returns no lines.
    m_previews->setGeometry(left, y, std::max(0, right - left), std::max(0, h - tcd::kBottom - y));
    // An unchanged geometry brings no repaint by itself, but the entries may have changed.
    m_previews->update();
}

void TopicCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const KitColorScheme& scheme = KitColorScheme::of(this);
    const QColor kind = currentKindColor();
    const QRectF r = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
    // A soft shadow in the kind colour, kept inside the card's cell.
    for (int i = 3; i >= 1; --i) {
        // i = 3 comes first with an opacity of 0.05 and its top 2.4 lower, i = 1 last with 0.15
        // and 0.8: the lines get stronger toward the outer edge.
        p.setPen(QPen(withOpacity(kind, 0.05 * (4 - i)), 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(i * 0.3, i * 0.8, -i * 0.3, 0), kRadius, kRadius);
    }
    const QColor fill = blendColors(scheme.surface, kind, m_hover ? 0.08 : 0.04);
    p.setPen(Qt::NoPen);
    p.setBrush(withOpacity(fill, 0.92));
    p.drawPath(tcd::cardShape(r));
}

void TopicCard::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void TopicCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        m_pressed = true;
    QWidget::mousePressEvent(event);
}

void TopicCard::mouseReleaseEvent(QMouseEvent* event) {
    // Any release ends the press, also one outside the card, which then opens nothing. A press on
    // an action button is taken by the button and does not set m_pressed, so starring or
    // dismissing does not open the topic as well.
    const bool wasPressed = std::exchange(m_pressed, false);
    if (event->button() == Qt::LeftButton && wasPressed && rect().contains(event->position().toPoint()) &&
        m_actions.open)
        m_actions.open();
    QWidget::mouseReleaseEvent(event);
}

void TopicCard::enterEvent(QEnterEvent* event) {
    m_hover = true;
    update();
    QWidget::enterEvent(event);
}

void TopicCard::leaveEvent(QEvent* event) {
    m_hover = false;
    update();
    QWidget::leaveEvent(event);
}

void TopicCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange) {
        // The translated chip text has a new width, so the layout follows. The palettes set in
        // here belong to child widgets, so the PaletteChange they cause does not come back to this
        // card.
        retranslate();
        layoutContent();
    }
}

} // namespace velkaris
