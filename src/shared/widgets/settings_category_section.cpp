/*
 * Stacks an upper-cased title over a card whose body holds the given rows with dividers between
 * them. The constructor builds the widgets and then calls setTitle, which also styles the label;
 * later palette or font changes reach the same restyle through changeEvent.
 */
#include "settings_category_section.h"

#include "shared/widgets/kit_theme.h"
#include "shared/widgets/settings_document_card.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velkaris {

namespace settings_category_section_detail {

// A 1 px line in the outline colour at 40 %, indented from the leading edge.
class SectionDivider : public QWidget {
public:
    explicit SectionDivider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const KitColorScheme& scheme = KitColorScheme::of(this);
        const int indent = SettingsCategorySection::kDividerIndent;
        // The gap follows the reading direction: at width 300 the line is 244 long, starting at 56
        // from left to right and at 0 from right to left.
        const QRect line = layoutDirection() == Qt::RightToLeft ? QRect(0, 0, width() - indent, 1)
                                                                : QRect(indent, 0, width() - indent, 1);
        p.fillRect(line, withOpacity(scheme.outline, 0.4));
    }
};

} // namespace settings_category_section_detail

SettingsCategorySection::SettingsCategorySection(const QString& title, QList<QWidget*> entries,
                                                 QWidget* parent)
    : QWidget(parent), m_entries(std::move(entries)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("settingsSectionTitle"));
    m_titleLabel->setContentsMargins(4, 0, 4, 0);
    column->addWidget(m_titleLabel);

    // Made without a parent; the card's layout adopts it below. The rows in turn become children
    // of this body, so they are deleted along with the section.
    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        rows->addWidget(m_entries[i]);
        // Three entries get two dividers; one entry or none gets no divider.
        if (i + 1 < m_entries.size()) {
            rows->addWidget(new settings_category_section_detail::SectionDivider(body));
            ++m_dividers;
        }
    }
    m_card = new SettingsDocumentCard(body, this);
    column->addWidget(m_card);
    // Comes after the label exists, because setTitle writes to it at once.
    setTitle(title);
}

void SettingsCategorySection::setTitle(const QString& title) {
    // The text is kept as given, so title() returns the original case and not the capitals shown.
    m_title = title;
    m_titleLabel->setText(title.toUpper());
    restyle();
}

void SettingsCategorySection::restyle() {
    // Starts from the section's own font, not the label's, so repeated calls do not build on
    // earlier results.
    QFont font = kitFont(KitTextRole::labelSmall, this->font());
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kTitleLetterSpacing);
    m_titleLabel->setFont(font);
    // Through a style sheet: the application's own sheet colours labels.
    m_titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(KitColorScheme::of(this).primary.name()));
}

void SettingsCategorySection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The colour is written into the sheet as a fixed value, so it has to be set again when the
    // palette changes. Restyling touches only the label, so it does not trigger this handler
    // again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        restyle();
}

} // namespace velkaris
