/*
 * Keeps the chosen start view as observable state and stores it by name.
 */
#include "core/settings/home_start_view_notifier.h"

namespace velkaris {

// The base is initialised before the member, so prefs is still valid when read here.
HomeStartViewNotifier::HomeStartViewNotifier(std::shared_ptr<PreferenceStore> prefs)
    : ValueNotifier(HomeViews::fromStored(prefs->stringOr(QString::fromLatin1(kKey), QString()))),
      m_prefs(std::move(prefs)) {}

QCoro::Task<> HomeStartViewNotifier::setStartView(HomeView view) {
    setState(view);
    m_prefs->setString(QString::fromLatin1(kKey), HomeViews::name(view));
    co_return;
}

} // namespace velkaris
