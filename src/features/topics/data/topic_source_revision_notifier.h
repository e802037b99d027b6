#pragma once

// A number that changes whenever what topics are derived from changes: the
// entries that are neither trashed nor system entries, their tags and their
// edit times. The mind board's cards follow it, so a save, a restore, a sync,
// a merge or an import derives the topics again without a restart. The
// topics sync entry that every derivation rewrites is a system entry and
// changes nothing here, so a derivation never sets off another one.

#include "core/di/provider_container.h"
#include "core/entry/entry_stream_providers.h"

#include <cstdint>

namespace velkaris {

class TopicSourceRevisionNotifier : public ValueNotifier<std::uint64_t> {
public:
    // A digest of the rows topics are derived from.
    static std::uint64_t fingerprint(const EntryList& rows);

    // Takes the store's rows: the first ones are the baseline (whoever built
    // the cards read the store itself); any later difference is a new revision.
    void follow(const EntryList& rows);

private:
    bool m_seen = false;
};

inline const Provider<TopicSourceRevisionNotifier> topicSourceRevisionProvider{
    "topicSourceRevisionProvider", [](Ref& ref) {
        auto rows = ref.watch(allEntriesProvider);
        auto revision = std::make_shared<TopicSourceRevisionNotifier>();
        auto* source = rows.get();
        auto* target = revision.get();
        const auto take = [source, target] {
            if (const auto& state = source->state(); state.hasValue())
                target->follow(*state.value());
        };
        listenTo(source, target, take);
        take();
        return revision;
    }};

} // namespace velkaris
