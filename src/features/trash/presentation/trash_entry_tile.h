#pragma once

// One row of the trash: the bin mark (and the lock of a private entry), the
// preview, "Trashed on <date> · <days left>" (urgent in full red on the last
// day), up to four tag chips, and the restore and permanent-delete buttons.
// Tapping the row elsewhere opens the entry.

#include "core/di/provider_container.h"
#include "core/entry/entry_with_tags.h"
#include "shared/utils/instant.h"

#include <QCoreApplication>
#include <QWidget>

class QToolButton;

namespace velkaris {

class TrashEntryTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPreviewLength = 80;
    static constexpr int kMaxChips = 4;
    static constexpr double kChipFontSize = 8;

    TrashEntryTile(ProviderContainer& container, EntryWithTags row, bool dividerFollows, QWidget* parent = nullptr);

    const EntryWithTags& row() const { return m_row; }
    QString previewText() const;
    QString subtitleText() const;
    bool isUrgent() const;
    QStringList shownTags() const;
    QToolButton* restoreButton() const { return m_restore; }
    QToolButton* deleteButton() const { return m_delete; }

    // The tile's texts without a widget, for the given unlock state and time.
    static QString previewFor(const EntryWithTags& row, bool unlocked);
    static QString subtitleFor(const EntryWithTags& row, Instant now);
    static QStringList shownTagsFor(const EntryWithTags& row, bool unlocked);

    // Restores the row's entry: the current form that carries TRASH and
    // its root when that is trashed too; then "Entry restored.".
    void restore();
    // Asks, then deletes the attachment files and the entry's rows.
    void confirmPermanentDelete();

Q_SIGNALS:
    // After a restore or delete finished (also when it failed).
    void actionFinished();

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    bool unlocked() const;

    ProviderContainer& m_container;
    EntryWithTags m_row;
    bool m_dividerFollows;
    QWidget* m_shell = nullptr;
    QToolButton* m_restore = nullptr;
    QToolButton* m_delete = nullptr;
};

} // namespace velkaris
