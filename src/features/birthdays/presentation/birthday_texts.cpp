// Included by its plain name so that the translation scanner, which does not
// know the source root, sees the class and its namespace.
#include "birthday_texts.h"

#include "shared/utils/entry_date_labels.h"

#include <QStringList>

namespace velkaris {

QString BirthdayTexts::compactMeta(const BirthdayView& view, const QLocale& locale) {
    if (!view.nextOccurrence || !view.daysUntil)
        return QString();
    QStringList parts;
    parts << EntryDateLabels::formatDate(locale, *view.nextOccurrence, "MMMd");
    parts << (*view.daysUntil == 0 ? tr("Today!") : tr("In %1d").arg(*view.daysUntil));
    if (view.ageTurning && *view.ageTurning >= 0)
        parts << tr("turns %1").arg(*view.ageTurning);
    return parts.join(QStringLiteral(" \u00B7 "));
}

QString BirthdayTexts::formatMonthDayKey(const QString& key, const QLocale& locale) {
    const QStringList parts = key.split(QLatin1Char('-'));
    if (parts.size() != 2)
        return key;
    bool monthOk = false;
    bool dayOk = false;
    const int month = parts[0].toInt(&monthOk);
    const int day = parts[1].toInt(&dayOk);
    if (!monthOk || !dayOk || month < 1 || month > 12)
        return key;
    // 2000 has a 29 February, so every key that names a real day gets a
    // label; a day past the month's end runs on into the next month.
    const QDate date = QDate(2000, month, 1).addDays(day - 1);
    return EntryDateLabels::formatDate(locale, date, "MMMd");
}

QString BirthdayTexts::savedCount(int total) {
    if (total == 1)
        return tr("1 birthday saved");
    return tr("%1 birthdays saved").arg(total);
}

QString BirthdayTexts::nextLine(const QString& name, int daysUntil) {
    QString days;
    if (daysUntil == 0)
        days = tr("today");
    else if (daysUntil == 1)
        days = tr("1 day");
    else
        days = tr("%1 days").arg(daysUntil);
    return tr("Next: %1 in %2").arg(displayName(name), days);
}

QString BirthdayTexts::displayName(const QString& name) {
    return name.isEmpty() ? tr("Untitled") : name;
}

QString BirthdayTexts::undatedHint() {
    return tr("Add a line like: Name, 15.03.1990 or Name, 15.03.1990, Family");
}

} // namespace velkaris
