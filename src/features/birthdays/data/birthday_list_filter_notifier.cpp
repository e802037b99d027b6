#include "features/birthdays/data/birthday_list_filter_notifier.h"

#include "core/debug/velkaris_log.h"

namespace velkaris {

BirthdayListFilterNotifier::BirthdayListFilterNotifier(std::shared_ptr<PreferenceStore> prefs)
    : ValueNotifier<BirthdayListFilter>(readFilter(*prefs)), m_prefs(std::move(prefs)) {}

BirthdayListFilter BirthdayListFilterNotifier::readFilter(const PreferenceStore& prefs) {
    const QString key = QString::fromLatin1(kKey);
    try {
        return BirthdayViewRules::filterFromName(prefs.getString(key).value_or(QString()));
    } catch (const PreferenceTypeError&) {
        VelkarisLog::w(QStringLiteral("Birthdays"),
                       QStringLiteral("Preference %1 has an unexpected type; using the default").arg(key));
        return BirthdayListFilter::all;
    }
}

QCoro::Task<> BirthdayListFilterNotifier::setFilter(BirthdayListFilter filter) {
    setState(filter);
    // The held state is the truth for the rest of the run; a failed write
    // only means the choice is not remembered next time.
    if (!m_prefs->setString(QString::fromLatin1(kKey), BirthdayViewRules::filterName(filter)))
        VelkarisLog::w(QStringLiteral("Birthdays"), QStringLiteral("Could not store the birthday list filter"));
    co_return;
}

} // namespace velkaris
