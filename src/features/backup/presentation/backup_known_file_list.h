#pragma once

// The backups this device wrote, one card each, under a heading that shows
// only while there are any. The backup screen's restore half and the backup
// analysis list them alike; each screen places the heading and the list in
// its own column and sets the heading's text.

#include "features/backup/presentation/backup_known_file_card.h"

#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace velkaris {

class BackupKnownFileList : public QWidget {
    Q_OBJECT
public:
    using ConfigFor = std::function<BackupKnownFileCard::Config(const QString& path)>;

    // Heading and list are both children of `parent`.
    explicit BackupKnownFileList(QWidget* parent);

    QLabel* heading() const { return m_heading; }
    const QStringList& paths() const { return m_paths; }
    const QList<BackupKnownFileCard*>& cards() const { return m_cards; }

    // Replaces the cards with one per path, each set up by `configFor`.
    void showPaths(const QStringList& paths, const ConfigFor& configFor);
    // Busy disables every card, and so do cards made while busy.
    void setBusy(bool busy);

private:
    QLabel* m_heading;
    QVBoxLayout* m_column;
    QStringList m_paths;
    QList<BackupKnownFileCard*> m_cards;
    bool m_busy = false;
};

} // namespace velkaris
