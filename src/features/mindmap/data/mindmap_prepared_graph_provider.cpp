#include "features/mindmap/data/mindmap_prepared_graph_provider.h"

#include "core/di/async_data_await.h"
#include "core/tags/tag_utils.h"
#include "features/capture/data/private_session_unlock_notifier.h"
#include "features/capture/presentation/private_entry_labels.h"
#include "features/home/data/home_filter_providers.h"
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

QCoro::Task<PreparedTagGraphPtr> prepare(std::vector<EntryWithTags> entries, bool privateUnlocked) {
    TagGraphData graph = TagGraphBuilder::build(
        entries, 8, [privateUnlocked](const EntryWithTags& e) { return entryLabel(e, privateUnlocked); });
    if (graph.isEmpty())
        co_return PreparedTagGraphPtr();
    // One turn of the event loop so a frame (the spinner) is drawn before
    // the pills are measured on this thread.
    QTimer frame;
    frame.setSingleShot(true);
    frame.start(0);
    co_await frame;
    TagGraphLaidOut laidOut = co_await TagGraphLayoutEngine::layout(graph);
    co_return std::make_shared<const MindmapPreparedGraph>(
        MindmapPreparedGraph{std::move(graph), std::move(laidOut)});
}

namespace {
QCoro::Task<PreparedTagGraphPtr> mindmapPrepareFrom(std::weak_ptr<AsyncNotifier<EntryList>> rows,
                                                    bool unlocked) {
    std::vector<EntryWithTags> entries = co_await awaitAsyncData<EntryList>(rows);
    co_return co_await prepare(std::move(entries), unlocked);
}
} // namespace

} // namespace mindmap_prepared_graph

const FutureProvider<PreparedTagGraphPtr> mindmapPreparedGraphProvider{
    "mindmapPreparedGraphProvider", [](Ref& ref) -> QCoro::Task<PreparedTagGraphPtr> {
        std::weak_ptr<AsyncNotifier<EntryList>> rows = ref.watchState(homeFilteredEntriesProvider);
        const bool unlocked = ref.watchState(privateSessionUnlockedProvider)->state();
        return mindmap_prepared_graph::mindmapPrepareFrom(rows, unlocked);
    }};

} // namespace velkaris
