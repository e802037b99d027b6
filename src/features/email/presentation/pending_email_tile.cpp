// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "pending_email_tile.h"

#include "shared/utils/entry_date_labels.h"
#include "shared/widgets/clamped_text_label.h"
#include "shared/widgets/flow_layout.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velkaris {

// Shows one queued e-mail as a card with heading, source, date, an optional preview and three
// buttons. The card keeps its own copy of the record and changes no data itself: a click only
// sends a signal, with the whole record for create and edit and just the message id for dismiss.
// Texts that depend on the language are set in retranslate() and fonts in restyle(), both run at
// the end of construction and again on the matching change event. Most colours come from the sheet
// of styleSheetFor(), which has to be set on a widget above the cards.
PendingEmailTile::PendingEmailTile(PendingEmailImport record, QWidget* parent)
    : QFrame(parent), m_record(std::move(record)) {
    setObjectName(QStringLiteral("pendingEmailTile"));
    setProperty("card", true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 12);
    column->setSpacing(4);
    m_heading = new QLabel(headingText(), this);
    m_heading->setObjectName(QStringLiteral("pendingEmailHeading"));
    m_heading->setWordWrap(true);
    // A QLabel guesses the format by default and would render a subject that looks like HTML; the
    // mail's text is to appear literally.
    m_heading->setTextFormat(Qt::PlainText);
    column->addWidget(m_heading);
    m_source = new QLabel(m_record.source, this);
    m_source->setObjectName(QStringLiteral("pendingEmailSource"));
    m_source->setTextFormat(Qt::PlainText);
    m_source->setWordWrap(true);
    column->addWidget(m_source);
    m_date = new QLabel(this);
    m_date->setObjectName(QStringLiteral("pendingEmailDate"));
    column->addWidget(m_date);
    // A mail without content gets no preview label, so other methods must test m_preview before
    // using it.
    if (!m_record.content.isEmpty()) {
        m_preview = new ClampedTextLabel(kPreviewLines, this);
        // The clamp draws one paragraph: the mail's line breaks read as blanks.
        m_preview->setText(preview(m_record.content).simplified());
        column->addSpacing(4);
        column->addWidget(m_preview);
    }
    // Created without a parent; addLayout() below hands it to the column.
    auto* buttons = new FlowLayout(8, 8);
    m_create = new QPushButton(this);
    m_create->setObjectName(QStringLiteral("pendingEmailCreate"));
    m_edit = new QPushButton(this);
    m_edit->setObjectName(QStringLiteral("pendingEmailEdit"));
    m_dismiss = new QPushButton(this);
    m_dismiss->setObjectName(QStringLiteral("pendingEmailDismiss"));
    m_dismiss->setFlat(true);
    for (QPushButton* b : {m_create, m_edit, m_dismiss}) {
        b->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(b);
    }
    column->addSpacing(6);
    column->addLayout(buttons);
    connect(m_create, &QPushButton::clicked, this, [this] { Q_EMIT createRequested(m_record); });
    connect(m_edit, &QPushButton::clicked, this, [this] { Q_EMIT editRequested(m_record); });
    connect(m_dismiss, &QPushButton::clicked, this, [this] { Q_EMIT dismissRequested(m_record.messageId); });
    retranslate();
    restyle();
}

void PendingEmailTile::setBusy(bool busy) {
    for (QPushButton* b : {m_create, m_edit, m_dismiss})
        b->setEnabled(!busy);
}

// A mail without a subject is headed by its sender's address. Only a truly empty subject counts,
// not one made of blanks.
QString PendingEmailTile::headingText() const {
    return m_record.subject.isEmpty() ? m_record.fromAddress : m_record.subject;
}

// Returns the shortened text with its line breaks, whereas the label shows it with runs of white
// space joined into single blanks.
QString PendingEmailTile::previewText() const { return m_preview ? preview(m_record.content) : QString(); }

// Text of exactly kPreviewLength is returned whole; one character more is cut to kPreviewLength
// plus the ellipsis, so the result can be one longer than the limit.
QString PendingEmailTile::preview(const QString& content) {
    if (content.size() <= kPreviewLength) return content;
    return content.left(kPreviewLength) + QChar(0x2026);
}

void PendingEmailTile::retranslate() {
    m_create->setText(tr("Create entry"));
    m_edit->setText(tr("Edit first"));
    m_dismiss->setText(tr("Dismiss"));
    m_date->setText(EntryDateLabels::abbreviatedDateAndTime(QLocale(), m_record.receivedAt));
}

void PendingEmailTile::restyle() {
    // Colours come from the list's one style sheet (styleSheetFor): a sheet
    // per card would be parsed two hundred times for a long queue.
    m_heading->setFont(kitFont(KitTextRole::titleMedium, font()));
    m_source->setFont(kitFont(KitTextRole::bodySmall, font()));
    m_date->setFont(kitFont(KitTextRole::bodySmall, font()));
    if (m_preview) m_preview->setColor(KitColorScheme::of(this).onSurface);
}

// The rules match by object name, so the names set in the constructor must stay in step with them.
// The colours are fixed when the string is built, so a palette change calls for a new sheet.
QString PendingEmailTile::styleSheetFor(const QWidget* context) {
    const KitColorScheme& scheme = KitColorScheme::of(context);
    return QStringLiteral("QLabel#pendingEmailSource { color: %1; }"
                          "QLabel#pendingEmailDate { color: %2; }"
                          "QPushButton#pendingEmailEdit { background: transparent; color: %1; border: 1px solid %3; }"
                          "QPushButton#pendingEmailEdit:hover { background: %4; }")
        .arg(scheme.primary.name(), scheme.onSurfaceVariant().name(), scheme.outline.name(),
             withOpacity(scheme.primary, 0.08).name(QColor::HexArgb));
}

void PendingEmailTile::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) retranslate();
    if (event->type() == QEvent::PaletteChange) restyle();
}

} // namespace velkaris
