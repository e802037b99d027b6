#pragma once

// The duplicate review offered by the maintenance screen and the sync
// screen: finds the groups of entries that look duplicated, opens the review
// dialog over them and merges each chosen group as its own background job
// ("duplicate-merge"). It shows its own notices and never fails to its
// caller; after every wait it ends quietly when the calling screen has gone.

#include "core/di/provider_container.h"

#include <QCoreApplication>
#include <QCoroTask>

class QWidget;

namespace velkaris {

class DuplicateReviewAction {
    Q_DECLARE_TR_FUNCTIONS(velkaris::DuplicateReviewAction)
public:
    // The number of entries merged: 0 when nothing was found, the dialog was
    // left, or a failure was shown.
    static QCoro::Task<int> runDuplicateReview(QWidget* context, ProviderContainer& container);
};

} // namespace velkaris
