#pragma once

// The entries clean-up as other screens start it: asks first, then runs the
// job in the maintenance run screen and completes when the user closes that dialog; a
// "no" completes at once.

#include "core/di/provider_container.h"

#include <QCoreApplication>
#include <QCoroTask>

class QWidget;

namespace velkaris {

class EntriesCleanupFlow {
    Q_DECLARE_TR_FUNCTIONS(velkaris::EntriesCleanupFlow)
public:
    static QCoro::Task<> run(QWidget* context, ProviderContainer& container);
};

inline QCoro::Task<> runEntriesCleanup(QWidget* context, ProviderContainer& container) {
    return EntriesCleanupFlow::run(context, container);
}

} // namespace velkaris
