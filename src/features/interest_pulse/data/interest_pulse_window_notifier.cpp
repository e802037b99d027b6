/*
 * Keeps the chosen pulse window in memory and in the preference store under one key, reading it at
 * construction and writing it on each change.
 */
#include "features/interest_pulse/data/interest_pulse_window_notifier.h"

#include "core/debug/velkaris_log.h"

namespace velkaris {

InterestPulseWindowNotifier::InterestPulseWindowNotifier(std::shared_ptr<PreferenceStore> prefs)
    : ValueNotifier<InterestPulseWindow>(InterestPulseWindow::weeks12), m_prefs(std::move(prefs)) {
    const QString key = QString::fromLatin1(InterestPulseWindows::kKey);
    std::optional<QString> stored;
    try {
        stored = m_prefs->getString(key);
    } catch (const PreferenceTypeError&) {
        // A value of another type names no window either.
        VelkarisLog::w(QStringLiteral("InterestPulse"),
                       QStringLiteral("Preference %1 has an unexpected type; using the default").arg(key));
    }
    // After a type error `stored` is still empty, so fromStored alone decides the window.
    m_state = InterestPulseWindows::fromStored(stored);
}

// Nothing is awaited, so the new state is set and handed to the store before the caller gets the
// task back.
QCoro::Task<> InterestPulseWindowNotifier::setWindow(InterestPulseWindow window) {
    setState(window);
    m_prefs->setString(QString::fromLatin1(InterestPulseWindows::kKey), InterestPulseWindows::name(window));
    co_return;
}

} // namespace velkaris
