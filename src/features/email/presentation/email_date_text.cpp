#include "features/email/presentation/email_date_text.h"

#include "shared/utils/entry_date_labels.h"

namespace velkaris {

QString EmailDateText::format(const QLocale& locale, Instant instant) {
    const QDateTime local = instant.toLocalDateTime();
    // "Hm" is two-digit hours and minutes with a colon in every language the
    // application speaks.
    return EntryDateLabels::formatDate(locale, local.date(), EntryDateLabels::kAbbreviatedDate) + QLatin1Char(' ') +
           local.toString(QStringLiteral("HH:mm"));
}

} // namespace velkaris
