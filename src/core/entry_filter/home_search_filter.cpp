/*
 * Decides whether a filter sets any condition at all, and holds the one shared unfiltered value.
 */
#include "core/entry_filter/home_search_filter.h"

namespace velkaris {

bool HomeSearchFilter::isActive() const {
    return (query && !query->trimmed().isEmpty()) || !tags.isEmpty() || from.has_value() || to.has_value();
}

const HomeSearchFilter& HomeSearchFilter::empty() {
    static const HomeSearchFilter none;
    return none;
}

} // namespace velkaris
