#pragma once

// "Share history" of the entry view: every logged share of the shown entry,
// newest first, with the app it went to, when, and how many attachments went
// along; then a note on what the system does not tell. Open at first when
// there is a record.

#include "features/capture/domain/entry_share_record.h"
#include "features/capture/presentation/entry_collapsible_tile.h"

#include <QLocale>

#include <vector>

class QLabel;

namespace velkaris {

class EntryShareHistorySection : public EntryCollapsibleTile {
    Q_OBJECT
public:
    explicit EntryShareHistorySection(QWidget* parent = nullptr);
    void setRecords(const std::vector<EntryShareRecord>& records);
    // Texts of the shown blocks, one per record: destination line, then the
    // attachment line when there is one.
    QStringList recordTexts() const;
    QString emptyText() const;
    QString closingNote() const;

    // "Unknown app" for the logged "unknown", else the destination.
    static QString destinationLabel(const QString& destination);
    // The local date and time of a share in the interface language.
    static QString sharedAtLabel(const QLocale& locale, Instant sharedAt);
    static QString attachmentCountLabel(std::int64_t count);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    std::vector<EntryShareRecord> m_records;
    QWidget* m_list;
    QLabel* m_empty;
    QLabel* m_note;
};

} // namespace velkaris
