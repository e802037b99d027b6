#include "backup_texts.h"

#include <stdexcept>

namespace velkaris {

QString BackupTexts::countsLine(const BackupEntryCounts& counts) {
    return tr("%1 active · %2 in trash · %3 total")
        .arg(counts.active)
        .arg(counts.trashed)
        .arg(counts.total());
}

QString BackupTexts::revisionLine(const BackupEntryCounts& counts) {
    return tr("%n notes in the app", nullptr, int(counts.notes.value_or(0))) + QStringLiteral(" · ") +
           tr("%n internal revision copies", nullptr, int(counts.revisionCopies()));
}

QString BackupTexts::failureText(const std::exception_ptr& failure) {
    if (!failure)
        return QString();
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

QString BackupTexts::errorNotice(const std::exception_ptr& failure) {
    return tr("Error: ") + failureText(failure);
}

} // namespace velkaris
