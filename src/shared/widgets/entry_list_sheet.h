#pragma once

// The sheet that lists the entries behind a tag (charts and maps open it): a
// header with a dot in the tag's colour, the title and the number of entries,
// then one row per entry. A click on a row closes the sheet and then opens
// that entry's view.

#include "core/di/provider_container.h"
#include "shared/domain/tag_entry_ref.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace velkaris {

class EntryListSheet : public QDialog {
    Q_OBJECT
public:
    // At most this share of the window's height.
    static constexpr double kMaxHeightFactor = 0.7;
    static constexpr int kMaxWidth = 640;

    using OpenEntry = std::function<void(std::int64_t entryId)>;

    EntryListSheet(const QString& title, const QColor& color, QList<TagEntryRef> refs, OpenEntry openEntry,
                   QWidget* parent = nullptr);

    int rowCount() const { return int(m_rows.size()); }
    QWidget* row(int index) const { return m_rows.value(index); }
    QString countText() const;
    QLabel* titleLabel() const { return m_title; }

    // Places the sheet along the bottom edge of its parent's window.
    void placeAtBottom();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void retranslate();
    void openRow(std::int64_t entryId);

    QList<TagEntryRef> m_refs;
    OpenEntry m_openEntry;
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QScrollArea* m_scroll = nullptr;
    QList<QWidget*> m_rows;
};

// Opens an entry's view by pushing its location onto the app router's stack.
EntryListSheet::OpenEntry openEntriesThrough(ProviderContainer& container);

// Opens the sheet over `context`'s window and returns it (it deletes itself
// when closed). A tapped row opens the entry's view through the app router.
EntryListSheet* showEntryListSheet(ProviderContainer& container, QWidget* context, const QString& title,
                                   const QColor& color, QList<TagEntryRef> refs);

} // namespace velkaris
