/*
 * Converts the instant to local time once and builds both halves from it, so date and clock time
 * agree around midnight.
 */
#include "features/proof/presentation/proof_time_text.h"

#include "shared/utils/entry_date_labels.h"

namespace velkaris {

QString ProofTimeText::format(const QLocale& locale, Instant instant) {
    const QDateTime local = instant.toLocalDateTime();
    return EntryDateLabels::formatDate(locale, local.date(), EntryDateLabels::kAbbreviatedDate) + QLatin1Char(' ') +
           local.toString(QStringLiteral("HH:mm"));
}

} // namespace velkaris
