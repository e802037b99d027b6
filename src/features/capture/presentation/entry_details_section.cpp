// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "entry_details_section.h"

#include "core/tags/tag_utils.h"
#include "features/capture/domain/entry_view_rules.h"
#include "features/capture/presentation/entry_json_content_block.h"
#include "shared/widgets/entry_tag_chip.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/kit_theme.h"
#include "shared/widgets/linkable_text.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace velkaris {

namespace entry_details_section_detail {

// The caption gets only its font here. The text comes from retranslate() and the colour from
// restyle(), so both can change while the label lives on.
QLabel* detailsCaption(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont f = kitFont(KitTextRole::labelSmall, label->font());
    f.setWeight(QFont::Bold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    label->setFont(f);
    return label;
}

// A plain tag: its name on a small rounded chip.
class PlainTagChip : public QLabel {
public:
    PlainTagChip(const QString& tag, QWidget* parent) : QLabel(tag, parent) {
        setObjectName(QStringLiteral("entryPlainTagChip"));
        QFont f = kitFont(KitTextRole::bodySmall, font());
        f.setWeight(QFont::DemiBold);
        setFont(f);
        restyle();
    }
    // The colours are written into the style sheet as text and do not follow the palette, so the
    // section must call this again after a theme change.
    void restyle() {
        const KitColorScheme& s = KitColorScheme::of(this);
        // HexArgb keeps the alpha of the translucent background; the plain name() used for the
        // other two colours gives only red, green and blue.
        setStyleSheet(
            QStringLiteral("QLabel#entryPlainTagChip { background: %1; color: %2; border: 1px solid %3; "
                           "border-radius: 8px; padding: 3px 9px; }")
                .arg(withOpacity(s.primary, s.dark ? 0.18 : 0.08).name(QColor::HexArgb), s.onSurface.name(),
                     s.outlineVariant().name()));
    }
};

} // namespace entry_details_section_detail

namespace edsd = entry_details_section_detail;

// The empty icon name leaves the header without an icon. All widgets are children of content(), so
// they show and hide with the tile. The texts and colours are set last because retranslate() and
// restyle() touch all three captions.
EntryDetailsSection::EntryDetailsSection(OpenLink openLink, QWidget* parent)
    : EntryCollapsibleTile(QString(), parent) {
    setObjectName(QStringLiteral("entryDetailsSection"));
    QVBoxLayout* column = contentLayout();
    m_sourceLabel = edsd::detailsCaption(content());
    m_source = new LinkableText(std::move(openLink), content());
    m_source->setObjectName(QStringLiteral("entryDetailsSource"));
    m_tagsLabel = edsd::detailsCaption(content());
    m_chipBox = new QWidget(content());
    m_chipFlow = new FlowLayout(6, 6, m_chipBox);
    m_chipFlow->setContentsMargins(0, 0, 0, 0);
    m_metadataLabel = edsd::detailsCaption(content());
    m_metadata = new EntryJsonContentBlock(true, content());
    column->addWidget(m_sourceLabel);
    column->addWidget(m_source);
    column->addWidget(m_tagsLabel);
    column->addWidget(m_chipBox);
    column->addWidget(m_metadataLabel);
    column->addWidget(m_metadata);
    retranslate();
    restyle();
}

// Each part is hidden together with its caption when it has nothing to show. Source and metadata
// are trimmed first, so a value of blanks counts as absent. A hidden part keeps its former text,
// which is replaced before it is shown again.
void EntryDetailsSection::setEntry(const EntryWithTags& entry) {
    // This must be compared before m_entry is overwritten. Unchanged tags keep their chips; an
    // empty flow always goes through the rebuild, which does nothing when there are no tags.
    const bool tagsChanged = entry.tags != m_entry.tags || m_chipFlow->count() == 0;
    m_entry = entry;
    const QString source = entry.entry.source.trimmed();
    m_sourceLabel->setVisible(!source.isEmpty());
    m_source->setVisible(!source.isEmpty());
    if (!source.isEmpty())
        m_source->setText(source, kitFont(KitTextRole::bodyMedium, font()));
    m_tagsLabel->setVisible(!entry.tags.isEmpty());
    m_chipBox->setVisible(!entry.tags.isEmpty());
    if (tagsChanged)
        rebuildChips();
    const QString metadata = entry.entry.metadata.trimmed();
    m_metadataLabel->setVisible(!metadata.isEmpty());
    m_metadata->setVisible(!metadata.isEmpty());
    if (!metadata.isEmpty())
        m_metadata->setText(EntryViewRules::prettyJsonIfPossible(metadata));
}

// Reads the tags back from the chips in layout order, so the result is what is on show and not
// merely what m_entry holds. PlainTagChip has no Q_OBJECT, so qobject_cast can reach it only as a
// QLabel, whose text is the tag.
QStringList EntryDetailsSection::chipTags() const {
    QStringList out;
    for (int i = 0; i < m_chipFlow->count(); ++i) {
        QWidget* w = m_chipFlow->itemAt(i)->widget();
        if (auto* chip = qobject_cast<EntryTagChip*>(w))
            out << chip->tag();
        else if (auto* plain = qobject_cast<QLabel*>(w))
            out << plain->text();
    }
    return out;
}

void EntryDetailsSection::rebuildChips() {
    // takeAt() hands over the layout item but not the widget, which still belongs to m_chipBox, so
    // the two are disposed of separately. deleteLater() waits for the event loop; hiding first
    // keeps an old chip from showing among the new ones until then.
    while (QLayoutItem* item = m_chipFlow->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Chips are added in the order of the entry's tags. The comparison with the trash tag is exact
    // here, so a tag that differs from it in case becomes a plain chip.
    for (const QString& tag : m_entry.tags) {
        // Only the trash tag keeps its own look here; every other tag is plain.
        if (tag == TrashTag::kTag)
            m_chipFlow->addWidget(new EntryTagChip(tag, false, 11, m_chipBox));
        else
            m_chipFlow->addWidget(new edsd::PlainTagChip(tag, m_chipBox));
    }
    // Tells the surrounding layout that the space the box needs may have changed with the number
    // of chips.
    m_chipBox->updateGeometry();
}

// The base call recolours the header and title with the tile's own restyle(). The restyle() below
// is a separate method for the content, so both have to run on a palette change.
void EntryDetailsSection::changeEvent(QEvent* event) {
    EntryCollapsibleTile::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void EntryDetailsSection::restyle() {
    // dynamic_cast is needed because PlainTagChip has no meta-object of its own. It gives null for
    // an EntryTagChip, which is passed over.
    for (int i = 0; i < m_chipFlow->count(); ++i) {
        if (auto* chip = dynamic_cast<edsd::PlainTagChip*>(m_chipFlow->itemAt(i)->widget()))
            chip->restyle();
    }
    const QColor muted = KitColorScheme::of(this).onSurfaceVariant();
    for (QLabel* label : {m_sourceLabel, m_tagsLabel, m_metadataLabel}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, muted);
        label->setPalette(p);
    }
}

// Replaces texts only, so it can run again at each language change. The chips show the tags as
// stored and need no translation.
void EntryDetailsSection::retranslate() {
    setTitle(tr("Classification & metadata"));
    m_sourceLabel->setText(tr("Source"));
    m_tagsLabel->setText(tr("Tags"));
    m_metadataLabel->setText(tr("Metadata"));
}

} // namespace velkaris
