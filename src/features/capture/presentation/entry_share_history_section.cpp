// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "entry_share_history_section.h"

#include "shared/utils/entry_date_labels.h"
#include "shared/widgets/kit_theme.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace velkaris {

// The empty line, the list and the note are created once and stay for the life of the section;
// later changes replace just the blocks inside m_list. rebuild() comes last because it writes to
// all three widgets and would find them unset any earlier.
EntryShareHistorySection::EntryShareHistorySection(QWidget* parent)
    : EntryCollapsibleTile(QStringLiteral("share"), parent) {
    setObjectName(QStringLiteral("entryShareHistory"));
    m_empty = new QLabel(content());
    m_empty->setObjectName(QStringLiteral("entryShareHistoryEmpty"));
    m_list = new QWidget(content());
    auto* listColumn = new QVBoxLayout(m_list);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(10);
    m_note = new QLabel(content());
    m_note->setWordWrap(true);
    m_note->setFont(kitFont(KitTextRole::bodySmall, m_note->font()));
    contentLayout()->addWidget(m_empty);
    contentLayout()->addWidget(m_list);
    contentLayout()->addSpacing(4);
    contentLayout()->addWidget(m_note);
    rebuild();
}

// The comparison is exact and case-sensitive, so "Unknown" or an empty string comes back as it was
// logged.
QString EntryShareHistorySection::destinationLabel(const QString& destination) {
    return destination == QLatin1String("unknown") ? tr("Unknown app") : destination;
}

// The instant is converted to local time once, so that the date part (yMMMd) and the time part
// (jm) describe the same local moment, also close to midnight.
QString EntryShareHistorySection::sharedAtLabel(const QLocale& locale, Instant sharedAt) {
    const QDateTime local = sharedAt.toLocalDateTime();
    return EntryDateLabels::formatDateTime(locale, local, "yMMMd") + QLatin1Char(' ') +
           EntryDateLabels::formatDateTime(locale, local, "jm");
}

// Only exactly 1 takes the singular. A count of 0 would read "0 attachments", but rebuild() asks
// for a label only when the count is above zero.
QString EntryShareHistorySection::attachmentCountLabel(std::int64_t count) {
    return count == 1 ? tr("1 attachment") : tr("%1 attachments").arg(count);
}

// Equal records leave the blocks untouched, so the caller can hand over its list at each refresh
// without the blocks being recreated. The block count is compared as well, since the layout must
// hold one block per record for the shortcut to be right.
void EntryShareHistorySection::setRecords(const std::vector<EntryShareRecord>& records) {
    if (records == m_records && m_list->layout()->count() == int(records.size()))
        return;
    m_records = records;
    rebuild();
}

// Reads the labels that are really on screen, not m_records. Each block's direct children are
// listed in the order they were created, which puts the destination line before the attachment
// line.
QStringList EntryShareHistorySection::recordTexts() const {
    QStringList out;
    QLayout* column = m_list->layout();
    for (int i = 0; i < column->count(); ++i) {
        QWidget* block = column->itemAt(i)->widget();
        if (!block)
            continue;
        QStringList lines;
        for (QLabel* label : block->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            lines << label->text();
        out << lines.join(QLatin1Char('\n'));
    }
    return out;
}

QString EntryShareHistorySection::emptyText() const {
    return m_records.empty() ? m_empty->text() : QString();
}

QString EntryShareHistorySection::closingNote() const {
    return m_note->text();
}

void EntryShareHistorySection::rebuild() {
    QLayout* column = m_list->layout();
    // takeAt() gives up the layout item but not its widget, so both have to be released. The old
    // block is hidden first because deleteLater() keeps it alive until the event loop runs, and it
    // would otherwise still be painted over the new blocks.
    while (QLayoutItem* item = column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    const KitColorScheme& s = KitColorScheme::of(this);
    const QLocale locale;
    for (const EntryShareRecord& record : m_records) {
        auto* block = new QWidget(m_list);
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(2);
        auto* head = new QLabel(destinationLabel(record.destination) + QStringLiteral(" · ") +
                                    sharedAtLabel(locale, record.sharedAt),
                                block);
        head->setWordWrap(true);
        QFont f = kitFont(KitTextRole::bodyMedium, head->font());
        f.setWeight(QFont::DemiBold);
        head->setFont(f);
        lines->addWidget(head);
        if (record.attachmentCount > 0) {
            auto* count = new QLabel(attachmentCountLabel(record.attachmentCount), block);
            count->setFont(kitFont(KitTextRole::bodySmall, count->font()));
            QPalette p = count->palette();
            p.setColor(QPalette::WindowText, s.onSurfaceVariant());
            count->setPalette(p);
            lines->addWidget(count);
        }
        column->addWidget(block);
    }
    m_list->setVisible(!m_records.empty());
    m_empty->setVisible(m_records.empty());
    m_empty->setText(tr("No shares recorded yet."));
    m_note->setText(
        tr("Velkaris logs the app you chose in the share sheet. The recipient (person or channel) is "
           "not available from the system."));
    // One muted palette, made from the note's own, serves both the note and the empty line.
    QPalette p = m_note->palette();
    p.setColor(QPalette::WindowText, s.onSurfaceVariant());
    m_note->setPalette(p);
    m_empty->setPalette(p);
    setTitle(tr("Share history"));
}

// Texts, dates and colours are fixed in the labels when a block is built, so a new language and a
// new palette both need the full rebuild.
void EntryShareHistorySection::changeEvent(QEvent* event) {
    EntryCollapsibleTile::changeEvent(event);
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::PaletteChange)
        rebuild();
}

} // namespace velkaris
