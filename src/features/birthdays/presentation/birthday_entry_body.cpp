// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "birthday_entry_body.h"

#include "birthday_texts.h"
#include "features/birthdays/data/birthday_providers.h"
#include "shared/utils/entry_date_labels.h"
#include "shared/utils/unicode_trim.h"
#include "shared/widgets/font_icon.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velkaris {

namespace birthday_entry_body_detail {

const QColor kBebAmber(0xE3, 0xA5, 0x2E);

// One birthday's card: an outlined rounded box.
class BirthdayEntryCard : public QWidget {
public:
    using QWidget::QWidget;
    // The card's lines from top to bottom, kept beside the labels so that cardTexts need not
    // search the child widgets.
    QStringList texts;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const KitColorScheme& s = KitColorScheme::of(this);
        // A one-pixel pen is centred on its path. On a card 200 wide the path runs from 0.5 to
        // 199.5, so the stroke fills whole pixels and is not cut off at the edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setBrush(blendColors(s.surface, s.highestContainerOrSurface(), 0.45));
        p.setPen(QPen(withOpacity(s.outlineVariant(), 0.7), 1));
        p.drawRoundedRect(r, 12, 12);
    }
};

QLabel* bebLine(const QString& text, QWidget* parent, int pixelSize, QFont::Weight weight, const QColor& color) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    // Without this a label guesses the format, and a name or entry holding something like <b>
    // would be shown as markup and not as written.
    label->setTextFormat(Qt::PlainText);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    f.setWeight(weight);
    label->setFont(f);
    // The theme's style sheet colours labels; a sheet of the label's own wins.
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
    return label;
}

} // namespace birthday_entry_body_detail

namespace beb = birthday_entry_body_detail;

BirthdayEntryBody::BirthdayEntryBody(ProviderContainer& container, EntryWithTags entry, QWidget* parent)
    : QWidget(parent), m_container(container), m_entry(std::move(entry)) {
    setObjectName(QStringLiteral("birthdayEntryBody"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    rebuild();
}

// Rebuilds even when the new entry equals the old one; the previous cards and labels are gone
// afterwards, so pointers to them must not be kept.
void BirthdayEntryBody::setEntry(EntryWithTags entry) {
    m_entry = std::move(entry);
    rebuild();
}

int BirthdayEntryBody::cardCount() const {
    return int(m_cards.size());
}

QStringList BirthdayEntryBody::cardTexts(int index) const {
    if (index < 0 || index >= m_cards.size())
        return {};
    // The cast holds because rebuild puts nothing but BirthdayEntryCard objects into m_cards.
    return static_cast<beb::BirthdayEntryCard*>(m_cards[index])->texts;
}

QString BirthdayEntryBody::plainText() const {
    // Empty while cards are shown, since the plain label exists only when no birthday was found.
    return m_plain ? m_plain->text() : QString();
}

// Throws away everything shown and builds it again from m_entry. Afterwards there is either one
// card for each birthday or the single plain label, never both.
void BirthdayEntryBody::rebuild() {
    // Deleting a widget also takes it out of the layout, so m_column needs no clean-up of its own.
    for (QWidget* card : m_cards)
        delete card;
    m_cards.clear();
    delete m_plain;
    // Must be reset, because plainText tests this pointer and the next rebuild deletes it again.
    m_plain = nullptr;

    const KitColorScheme& s = KitColorScheme::of(this);
    // The day is read once per rebuild, so the day counts on the cards stay as they are until the
    // next one.
    const QDate today = birthdayToday(*m_container.read(clockProvider));
    const auto views =
        BirthdayViewRules::birthdayViewsFromEntry(std::make_shared<const EntryWithTags>(m_entry), today);
    // Happens when the entry lacks a birthday tag or when none of its lines could be read; the
    // content is then shown as it was written.
    if (views.empty()) {
        m_plain = beb::bebLine(m_entry.entry.content, this, 15, QFont::Normal, s.onSurface);
        m_plain->setObjectName(QStringLiteral("birthdayEntryPlain"));
        m_plain->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_column->addWidget(m_plain);
        return;
    }
    const QLocale locale;
    const QColor muted = s.onSurfaceVariant();
    for (const auto& view : views) {
        auto* card = new beb::BirthdayEntryCard(this);
        card->setObjectName(QStringLiteral("birthdayEntryCard"));
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(16, 12, 16, 12);
        row->setSpacing(14);
        auto* icon = new QLabel(card);
        icon->setPixmap(FontIcon::pixmap(u"cake", 28, beb::kBebAmber, devicePixelRatioF()));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(3);
        row->addLayout(lines, 1);

        // Adds a label and notes its text in one step, which keeps the card's texts in line with
        // what it shows.
        auto add = [&](const QString& text, int size, QFont::Weight weight, const QColor& color) {
            lines->addWidget(beb::bebLine(text, card, size, weight, color));
            card->texts << text;
        };
        add(view.name, 16, QFont::Bold, s.onSurface);
        // A missing and a blank category are treated alike: neither gets a line.
        const QString group = UnicodeTrim::trimmed(view.category.value_or(QString()));
        if (!group.isEmpty())
            add(group, 13, QFont::Medium, muted);
        // A dated card ends with the date and the meta line, an undated one with a single hint in
        // the error colour. So a dated card holds three texts, or four with a group, and an
        // undated one two or three.
        if (view.birthDate) {
            add(tr("Born ") + EntryDateLabels::formatDate(locale, *view.birthDate, "yMMMMd"), 14,
                QFont::Normal, s.onSurface);
            add(BirthdayTexts::compactMeta(view, locale), 13, QFont::Normal, muted);
        } else {
            add(BirthdayTexts::undatedHint(), 13, QFont::Normal, s.error);
        }
        m_column->addWidget(card);
        m_cards << card;
    }
}

void BirthdayEntryBody::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Words and colours are fixed in the labels when they are made, so both events need new cards
    // and not just a repaint.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuild();
}

} // namespace velkaris
