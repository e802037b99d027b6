#pragma once

// The active home filter. The views that show the filtered rows follow
// `changed()`, which comes only when the filter differs; the home screen
// follows `applied()`, which comes with every filter set, so that a search
// run again with the same filter still brings up the list.

#include "core/di/notifier.h"
#include "core/entry_filter/home_search_filter.h"

namespace velkaris {

class HomeSearchFilterNotifier : public ValueNotifier<HomeSearchFilter> {
    Q_OBJECT
public:
    using ValueNotifier<HomeSearchFilter>::ValueNotifier;

    void setState(HomeSearchFilter value) {
        ValueNotifier<HomeSearchFilter>::setState(std::move(value));
        Q_EMIT applied();
    }

Q_SIGNALS:
    void applied();
};

} // namespace velkaris
