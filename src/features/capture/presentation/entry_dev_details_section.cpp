// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "entry_dev_details_section.h"

#include "features/capture/domain/entry_view_rules.h"
#include "features/capture/presentation/entry_dev_row.h"

#include <QEvent>
#include <QVBoxLayout>

namespace velkaris {

EntryDevDetailsSection::EntryDevDetailsSection(QWidget* parent)
    : EntryCollapsibleTile(QStringLiteral("code"), parent) {
    setObjectName(QStringLiteral("entryDevSection"));
    // Tighter than the 8 pixels the base class sets, since each row brings 4 pixels of margin
    // above and below.
    contentLayout()->setSpacing(2);
    setTitle(tr("Developer info"));
}

// Turns the entry and the optional proof into label and value pairs and rebuilds the rows only if
// the pairs differ from those on show. A repeated call with the same data therefore keeps the
// existing row widgets.
void EntryDevDetailsSection::setValues(const Entry& visible, std::int64_t rootId, const QString& fingerprint,
                                       const std::optional<ProofRecord>& proof) {
    auto values = EntryViewRules::developerRows(visible, rootId, fingerprint, proof);
    // Compared before the move below, which empties `values`. The check on rows() lets a first
    // call through even when both lists are equal.
    if (values == m_values && !rows().empty())
        return;
    m_values = std::move(values);
    // The content layout holds nothing but rows, so it can be emptied whole. Old rows are hidden
    // at once because deleteLater() removes them only when control is back in the event loop.
    while (QLayoutItem* item = contentLayout()->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    for (const auto& [label, value] : m_values)
        contentLayout()->addWidget(new EntryDevRow(label, value, content()));
}

// Collected from the layout, in display order. Rows waiting for deletion have already left it and
// are not returned.
std::vector<EntryDevRow*> EntryDevDetailsSection::rows() const {
    std::vector<EntryDevRow*> out;
    for (int i = 0; i < contentLayout()->count(); ++i) {
        if (auto* row = qobject_cast<EntryDevRow*>(contentLayout()->itemAt(i)->widget()))
            out.push_back(row);
    }
    return out;
}

void EntryDevDetailsSection::changeEvent(QEvent* event) {
    EntryCollapsibleTile::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        setTitle(tr("Developer info"));
}

} // namespace velkaris
