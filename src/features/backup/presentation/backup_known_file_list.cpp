#include "features/backup/presentation/backup_known_file_list.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velkaris {

BackupKnownFileList::BackupKnownFileList(QWidget* parent)
    : QWidget(parent), m_heading(new QLabel(parent)), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(8);
}

void BackupKnownFileList::showPaths(const QStringList& paths, const ConfigFor& configFor) {
    m_paths = paths;
    for (BackupKnownFileCard* card : m_cards)
        delete card;
    m_cards.clear();
    for (const QString& path : paths) {
        auto* card = new BackupKnownFileCard(configFor(path), this);
        card->setBusy(m_busy);
        m_column->addWidget(card);
        m_cards << card;
    }
    m_heading->setVisible(!paths.isEmpty());
}

void BackupKnownFileList::setBusy(bool busy) {
    m_busy = busy;
    for (BackupKnownFileCard* card : m_cards)
        card->setBusy(busy);
}

} // namespace velkaris
