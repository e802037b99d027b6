/*
 * Turns entry counts and caught exceptions into text for the interface. Error notices pass through
 * failureText(), which picks the wording by exception type and hands an oversized payload on to
 * tooLargeText().
 */
#include "backup_texts.h"

#include "core/backup/tarvo_payload_too_large_exception.h"
#include "shared/utils/storage_size.h"

#include <stdexcept>

namespace velkaris {

QString BackupTexts::countsLine(const BackupEntryCounts& counts) {
    return tr("%1 active · %2 in trash · %3 total")
        .arg(counts.active)
        .arg(counts.trashed)
        .arg(counts.total());
}

QString BackupTexts::revisionLine(const BackupEntryCounts& counts) {
    // An absent note count is shown as 0. The number passed to tr() also selects the plural form
    // in the translation.
    return tr("%n notes in the app", nullptr, int(counts.notes.value_or(0))) + QStringLiteral(" · ") +
           tr("%n internal revision copies", nullptr, int(counts.revisionCopies()));
}

QString BackupTexts::tooLargeText(std::uint64_t limitBytes) {
    constexpr std::uint64_t gib = 1024ull * 1024 * 1024;
    // Whole multiples of 1024³ print without decimals: 2147483648 gives "2 GB", while 1610612736
    // leaves a remainder and goes to the one-decimal formatter.
    const QString limit = limitBytes >= gib && limitBytes % gib == 0
                              ? QStringLiteral("%1 GB").arg(limitBytes / gib)
                              : formatStorageSizeOneDecimal(std::int64_t(limitBytes));
    return tr("Backup too large: a backup file holds at most %1 of content. Leave out the trash or remove "
              "large attachments.")
        .arg(limit);
}

QString BackupTexts::failureText(const std::exception_ptr& failure) {
    // Rethrowing a null exception_ptr is undefined, so it yields an empty text here.
    if (!failure)
        return QString();
    // Rethrowing is how the stored exception's type becomes visible. The specific handler must
    // stay ahead of the general ones.
    try {
        std::rethrow_exception(failure);
    } catch (const TarvoPayloadTooLargeException& e) {
        return tooLargeText(e.limitBytes());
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
