#include "features/birthdays/data/birthdays_list_enabled_notifier.h"

#include "core/debug/velkaris_log.h"

namespace velkaris {

BirthdaysListEnabledNotifier::BirthdaysListEnabledNotifier(std::shared_ptr<PreferenceStore> prefs)
    : BoolPreferenceNotifier(prefs, QString::fromLatin1(kKey), false) {
    // The base reads leniently; a value of another type (an older or damaged
    // store) is worth a line in the log.
    try {
        (void)prefs->getBool(QString::fromLatin1(kKey));
    } catch (const PreferenceTypeError&) {
        VelkarisLog::w(QStringLiteral("Birthdays"),
                       QStringLiteral("Preference %1 has an unexpected type; using the default")
                           .arg(QString::fromLatin1(kKey)));
    }
}

} // namespace velkaris
