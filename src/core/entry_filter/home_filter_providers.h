#pragma once

// The home filter and what it makes of the collection: the rows every home
// view shows (the mind board aside) and their latest proof statuses.

#include "core/di/future_provider.h"
#include "core/di/stream_provider.h"
#include "core/entry/entry_stream_providers.h"
#include "core/security/developer_mode.h"
#include "core/settings/display_preferences.h"
#include "core/entry_filter/home_filtered_list_buffers.h"
#include "core/entry_filter/home_entry_filter.h"
#include "core/entry_filter/home_search_filter_notifier.h"
#include "core/proof/proof_status_repository.h"

#include <QHash>

namespace velkaris {

using ProofStatusMap = QHash<std::int64_t, ProofStatus>;

// Set by the search screen, cleared there and by the home screen's reset.
inline const Provider<HomeSearchFilterNotifier> homeSearchFilterProvider{
    "homeSearchFilterProvider", [](Ref&) { return std::make_shared<HomeSearchFilterNotifier>(HomeSearchFilter::empty()); }};

// The lower-cased texts of the rows, kept while the application runs.
inline const Provider<HomeFilterTextCache> homeFilterTextCacheProvider{
    "homeFilterTextCacheProvider", [](Ref&) { return std::make_shared<HomeFilterTextCache>(); }};

// What the trash and system gates make of the store's last list, with the
// list and the gates it came from: each row's verdict, worked out once per
// list (a new filter of the same list reads no tags for the gates), and the
// rows of the last pass without a filter (clearing the filter hands them out
// again instead of copying every row once more).
struct HomeUnfilteredRows {
    std::weak_ptr<const EntryList> source;
    HomeEntryFilter::Gates gates;
    std::vector<std::uint8_t> passing;
    AsyncValue<EntryList> rows = AsyncValue<EntryList>::loading();
};
inline const Provider<HomeUnfilteredRows> homeUnfilteredRowsProvider{
    "homeUnfilteredRowsProvider", [](Ref&) { return std::make_shared<HomeUnfilteredRows>(); }};

// The storage of filtered lists let go, for the next ones.
inline const Provider<HomeFilteredListBuffers> homeFilteredListBuffersProvider{
    "homeFilteredListBuffersProvider", [](Ref&) { return std::make_shared<HomeFilteredListBuffers>(); }};

namespace home_filter_detail {
StreamSource<EntryList> filteredRows(std::shared_ptr<AsyncNotifier<EntryList>> source, HomeSearchFilter filter,
                                     HomeEntryFilter::Gates gates, std::shared_ptr<HomeFilterTextCache> texts,
                                     std::shared_ptr<HomeUnfilteredRows> unfiltered,
                                     std::shared_ptr<HomeFilteredListBuffers> buffers);
} // namespace home_filter_detail

// The display rows after the trash and system gates and the filter, in the
// store's order. A new filter or gate is applied at once to the rows the
// store gave last; every emission of the store is filtered again.
inline const StreamProvider<EntryList> homeFilteredEntriesProvider{
    "homeFilteredEntriesProvider", [](Ref& ref) {
        const HomeSearchFilter filter = ref.watchState(homeSearchFilterProvider)->state();
        HomeEntryFilter::Gates gates;
        gates.showTrashed = ref.watchState(showTrashedEntriesProvider)->state();
        gates.developerMode = ref.watchState(developerModeActiveProvider)->state();
        return home_filter_detail::filteredRows(ref.watch(allEntriesProvider), filter, gates,
                                                ref.read(homeFilterTextCacheProvider),
                                                ref.read(homeUnfilteredRowsProvider),
                                                ref.read(homeFilteredListBuffersProvider));
    }};

namespace home_filter_detail {
// `wanted` turns false when the value is disposed: the rows it waits for
// then belong to a newer build, which asks for their statuses itself.
QCoro::Task<ProofStatusMap> latestStatusesOf(std::weak_ptr<AsyncNotifier<EntryList>> rows,
                                             std::shared_ptr<ProofStatusRepository> proofs,
                                             std::shared_ptr<const bool> wanted);
} // namespace home_filter_detail

// The latest proof status of each filtered row; starts again with every new
// filtered list.
inline const FutureProvider<ProofStatusMap> homeFilteredProofStatusesProvider{
    "homeFilteredProofStatusesProvider", [](Ref& ref) {
        std::weak_ptr<AsyncNotifier<EntryList>> rows = ref.watchState(homeFilteredEntriesProvider);
        auto wanted = std::make_shared<bool>(true);
        ref.onDispose([wanted] { *wanted = false; });
        return home_filter_detail::latestStatusesOf(rows, ref.read(proofStatusRepositoryProvider), wanted);
    }};

} // namespace velkaris
