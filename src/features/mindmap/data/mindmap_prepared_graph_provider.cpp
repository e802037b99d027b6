#include "features/mindmap/data/mindmap_prepared_graph_provider.h"

#include "core/di/async_data_await.h"
#include "core/tasks/off_thread.h"
#include "core/tags/tag_utils.h"
#include "core/private_session/private_session_unlock_notifier.h"
#include "shared/private_entry/private_entry_labels.h"
#include "core/entry_filter/home_filter_providers.h"
#include "features/mindmap/data/tag_graph_layout_engine.h"
#include "features/mindmap/domain/tag_graph_builder.h"

#include <QCoroTimer>
#include <QTimer>

namespace velkaris {

namespace mindmap_prepared_graph {

QString entryLabel(const EntryWithTags& entry, bool privateUnlocked) {
    if (!privateUnlocked && PrivateTag::isPrivate(entry.tags))
        return PrivateEntryLabels::preview(entry.entry.content, entry.tags, entry.entry.title, false);
    return TagGraphBuilder::label(entry);
}

namespace {
QCoro::Task<PreparedTagGraphPtr> prepareShared(std::shared_ptr<const std::vector<EntryWithTags>> entries,
                                               bool privateUnlocked, std::shared_ptr<const bool> wanted = {}) {
    // Going over ten thousand entries and their tags takes a good part of a
    // second: a worker does it, from the very rows the list shows.
    auto building = [entries, privateUnlocked] {
        return TagGraphBuilder::build(*entries, 8, [privateUnlocked](const EntryWithTags& e) {
            return entryLabel(e, privateUnlocked);
        });
    };
    auto built = runOffThread(std::move(building));
    TagGraphData graph = co_await std::move(built);
    if (graph.isEmpty())
        co_return PreparedTagGraphPtr();
    // One turn of the event loop so a frame (the spinner) is drawn before
    // the pills are measured on this thread.
    QTimer frame;
    frame.setSingleShot(true);
    frame.start(0);
    co_await frame;
    if (wanted && !*wanted)
        co_return PreparedTagGraphPtr();
    TagGraphLaidOut laidOut = co_await TagGraphLayoutEngine::layout(graph, wanted);
    co_return std::make_shared<const MindmapPreparedGraph>(
        MindmapPreparedGraph{std::move(graph), std::move(laidOut)});
}
} // namespace

QCoro::Task<PreparedTagGraphPtr> prepare(std::vector<EntryWithTags> entries, bool privateUnlocked) {
    auto shared = std::make_shared<const std::vector<EntryWithTags>>(std::move(entries));
    return prepareShared(std::move(shared), privateUnlocked);
}

namespace {
// `wanted` turns false when the value is disposed: the entries it waits for
// then belong to a newer build, which prepares the map itself.
QCoro::Task<PreparedTagGraphPtr> mindmapPrepareFrom(std::weak_ptr<AsyncNotifier<EntryList>> rows, bool unlocked,
                                                    std::shared_ptr<const bool> wanted) {
    auto waiting = awaitAsyncSnapshot<EntryList>(std::move(rows));
    std::shared_ptr<const EntryList> entries = co_await std::move(waiting);
    if (!*wanted)
        co_return PreparedTagGraphPtr();
    co_return co_await prepareShared(std::move(entries), unlocked, std::move(wanted));
}
} // namespace

} // namespace mindmap_prepared_graph

const FutureProvider<PreparedTagGraphPtr> mindmapPreparedGraphProvider{
    "mindmapPreparedGraphProvider", [](Ref& ref) -> QCoro::Task<PreparedTagGraphPtr> {
        std::weak_ptr<AsyncNotifier<EntryList>> rows = ref.watchState(homeFilteredEntriesProvider);
        const bool unlocked = ref.watchState(privateSessionUnlockedProvider)->state();
        auto wanted = std::make_shared<bool>(true);
        ref.onDispose([wanted] { *wanted = false; });
        return mindmap_prepared_graph::mindmapPrepareFrom(rows, unlocked, wanted);
    }};

} // namespace velkaris
