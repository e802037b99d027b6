#pragma once

// Waiting on and finding the widgets of the backup screens and dialogs.

#include "shared/widgets/app_snack_bar.h"

#include "support/test_support.h"

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

namespace velkaris::test {

// Runs the event loop until `done` holds or `ms` have passed.
inline bool waitUntil(const std::function<bool()>& done, int ms = 8000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        pumpEvents(5);
    return done();
}

// The shown top-level window of that class, if any.
template <class T> T* visibleTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(w); found && found->isVisible())
            return found;
    }
    return nullptr;
}

// The text of the notice banner shown now, empty without one.
inline QString notice() {
    auto* banner = AppSnackBar::currentBanner();
    return banner ? banner->message() : QString();
}

} // namespace velkaris::test
