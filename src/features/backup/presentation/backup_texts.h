#pragma once

// Interface texts that the backup screen and its dialogs share: the entry
// counts lines and the messages of the flows.

#include "core/backup/backup_entry_counts.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <exception>

namespace velkaris {

class BackupTexts {
    Q_DECLARE_TR_FUNCTIONS(BackupTexts)
public:
    // "A active · T in trash · S total"
    static QString countsLine(const BackupEntryCounts& counts);
    // "V notes in the app · R internal revision copies"
    static QString revisionLine(const BackupEntryCounts& counts);
    // "Error: " and the failure's own text.
    static QString errorNotice(const std::exception_ptr& failure);
    // The failure's own text (an exception's message); a backup too large to
    // be read back is explained in the interface's language.
    static QString failureText(const std::exception_ptr& failure);
    static QString tooLargeText(std::uint64_t limitBytes);
};

} // namespace velkaris
