#pragma once

// What the entry view shows in place of the text of a birthday entry: one
// card per birthday, in the order the entry lists them, with the name, the
// group, "Born " and the long date (or, without a date, how to add one) and
// the short summary of the next birthday. An entry whose text holds no
// birthday shows its text as it is. The cards only read.

#include "core/di/provider_container.h"
#include "core/entry/entry_with_tags.h"

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace velkaris {

class BirthdayEntryBody : public QWidget {
    Q_OBJECT
public:
    BirthdayEntryBody(ProviderContainer& container, EntryWithTags entry, QWidget* parent = nullptr);

    // Parses the entry's current text again.
    void setEntry(EntryWithTags entry);
    const EntryWithTags& entry() const { return m_entry; }

    int cardCount() const;
    // The texts of card `index`, top to bottom (tests and accessibility).
    QStringList cardTexts(int index) const;
    // The plain text shown when no birthday could be read; empty otherwise.
    QString plainText() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    ProviderContainer& m_container;
    EntryWithTags m_entry;
    QVBoxLayout* m_column;
    QList<QWidget*> m_cards;
    QLabel* m_plain = nullptr;
};

} // namespace velkaris
