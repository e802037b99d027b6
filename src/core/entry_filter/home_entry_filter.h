#pragma once

// Turns the entry store's display rows into the rows the home views show:
// trashed rows only with the show-trashed setting, system rows only in
// developer mode, then the home filter. The order of the input is kept and
// the rows are shared, never copied.

#include "core/entry/entry_with_tags.h"
#include "core/entry_filter/home_filter_text_cache.h"
#include "core/entry_filter/home_search_filter.h"

#include <cstdint>
#include <vector>

namespace velkaris {

class HomeEntryFilter {
public:
    struct Gates {
        bool showTrashed = false;
        bool developerMode = false;
        bool operator==(const Gates&) const = default;
    };

    // `texts` (optional) keeps the lower-cased texts between calls; the
    // result is the same with or without it.
    static std::vector<EntryWithTags> apply(const std::vector<EntryWithTags>& rows, const HomeSearchFilter& filter,
                                            Gates gates, HomeFilterTextCache* texts = nullptr);
    // The same into `out`, which is emptied first and keeps its storage: a
    // kept list's storage takes the next result without asking the system
    // for new memory.
    // `passing` (optional) holds `gateVerdicts(rows, gates)`, worked out once
    // for the rows: each new filter of the same rows then reads no tags for
    // the gates.
    static void applyInto(const std::vector<EntryWithTags>& rows, const HomeSearchFilter& filter, Gates gates,
                          HomeFilterTextCache* texts, std::vector<EntryWithTags>& out,
                          const std::vector<std::uint8_t>* passing = nullptr);

    // For each row, 1 if the trash and system gates let it through, else 0.
    static std::vector<std::uint8_t> gateVerdicts(const std::vector<EntryWithTags>& rows, Gates gates);

    // The local midnight that begins the calendar day after the one `day`
    // falls on: a day is a calendar day, 23 or 25 hours around a
    // daylight-saving change, never a fixed 24 hours.
    static QDateTime startOfNextDay(const QDateTime& day);
};

} // namespace velkaris
