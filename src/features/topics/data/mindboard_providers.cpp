/*
 * Builds the data behind the mind board and the topic list: the cards, the status strip, the list
 * rows and the merge suggestions. buildCards derives the topics first, then joins them by tag with
 * entries, views and attachments and scores, previews and sorts the result. buildStatus waits for
 * those finished cards and matches entries to their tags, while buildListItems works from the
 * repositories alone. Each builder takes what it needs from its Ref before its first co_await and
 * does not use the Ref afterwards. invalidateTopicViews discards the results together.
 */
#include "features/topics/data/mindboard_providers.h"
#include "features/topics/data/topic_source_revision_notifier.h"

#include "core/refresh/view_refresh_registry.h"
#include "core/tags/tag_utils.h"
#include "core/url/url_utils.h"
#include "features/topics/data/entry_views_repository.h"
#include "features/topics/data/topic_deduplication_service.h"
#include "features/topics/data/topic_derivation_service.h"
#include "features/topics/data/topic_views_repository.h"
#include "features/topics/domain/mindboard_card_rules.h"
#include "features/topics/domain/topic_activity_builder.h"
#include "features/topics/domain/topic_entry_ranker.h"
#include "features/topics/domain/whole_days_since.h"
#include "shared/utils/clock.h"
#include "shared/utils/markdown_escapes.h"
#include "shared/utils/raster_image_decoder.h"

#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>

namespace velkaris {

namespace mindboard_providers_detail {

// Entries the board counts: neither in the trash nor hidden system entries.
std::vector<EntryWithTags> keptEntries(EntryList rows) {
    // The rows keep their order, which buildCards relies on when it uses positions in this list as
    // the collection's order.
    std::vector<EntryWithTags> kept;
    kept.reserve(rows.size());
    for (auto& row : rows) {
        if (!TrashTag::isTrashed(row.tags) && !SystemTags::isSystemEntry(row.tags))
            kept.push_back(std::move(row));
    }
    return kept;
}

// QString's own hash is seeded and slow; the status strip looks up a tag for
// every tag of every entry.
struct MindboardTagHash {
    // Hashes the string's UTF-16 units in place, without a copy. The map still compares keys with
    // QString's own equality, so a collision costs time but mixes up no tags.
    std::size_t operator()(const QString& s) const {
        return std::hash<std::u16string_view>{}(
            std::u16string_view(reinterpret_cast<const char16_t*>(s.constData()), std::size_t(s.size())));
    }
};

bool carriesAny(const QStringList& tags, const QSet<QString>& names) {
    return std::any_of(tags.begin(), tags.end(), [&names](const QString& t) { return names.contains(t); });
}

// The latest present time; of equal ones the first.
std::optional<Instant> latestOf(const std::vector<std::optional<Instant>>& times) {
    std::optional<Instant> latest;
    for (const auto& t : times) {
        // The strict comparison keeps the first of equal times. An empty list, or one with no
        // present time, gives none.
        if (t && (!latest || *t > *latest))
            latest = t;
    }
    return latest;
}

// Makes one card for each visible topic that has member tags. Private entries count towards the
// number, relevance and dates of a card, but are kept out of its previews and its background.
QCoro::Task<std::vector<MindboardCard>> buildCards(Ref& ref) {
    // Derived again whenever an entry is saved, restored, synced, merged or
    // imported; the status strip follows the cards.
    ref.watchState(topicSourceRevisionProvider);
    auto derivation = ref.watch(topicDerivationServiceProvider);
    auto topicsRepo = ref.watch(topicsRepositoryProvider);
    auto entriesRepo = ref.watch(entriesRepositoryProvider);
    auto entryViewsRepo = ref.watch(entryViewsRepositoryProvider);
    auto topicViewsRepo = ref.watch(topicViewsRepositoryProvider);
    auto storage = ref.watch(attachmentStorageProvider);
    auto clock = ref.watch(clockProvider);

    // Awaited before the topics are read, so that the list below already reflects what the
    // derivation did.
    co_await derivation->run();
    auto visible = topicsRepo->watchVisibleTopics();
    const TopicList topics = co_await awaitAsyncData<TopicList>(visible);
    const std::vector<EntryWithTags> kept = keptEntries(co_await entriesRepo->getAllEntriesWithTags());
    const auto entryViews = co_await entryViewsRepo->getAllViews();
    const auto topicViews = co_await topicViewsRepo->getAllViews();
    // Most entries have no attachments; only those that do are asked for
    // them when a card looks for its background picture.
    auto attachedQuery = entriesRepo->watchEntryIdsWithAttachments();
    const QSet<std::int64_t> attached = co_await awaitAsyncData<QSet<std::int64_t>>(attachedQuery);
    // Taken once, so relevance, kind and ranking of all cards are measured against the same
    // moment.
    const Instant now = clock->now();

    // The entries of a topic are those carrying any of its tags: each tag
    // lists the positions of its entries, so a topic gathers its own entries
    // instead of testing every entry of the collection.
    QHash<std::int64_t, EntryWithTags> byId;
    byId.reserve(qsizetype(kept.size()));
    std::vector<TopicSourceEntry> sourceAt;
    sourceAt.reserve(kept.size());
    // With entry 0 tagged a and b and entry 1 tagged b, this holds a: [0] and b: [0, 1].
    QHash<QString, std::vector<std::size_t>> positionsByTag;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const EntryWithTags& row = kept[i];
        byId.insert(row.entry.id, row);
        // An entry that was never viewed keeps a count of 0 and no view time.
        TopicSourceEntry source{row.entry.id, row.tags, row.entry.updatedAt, 0, std::nullopt};
        const auto view = entryViews.constFind(row.entry.id);
        if (view != entryViews.constEnd()) {
            source.viewCount = view->viewCount;
            source.lastViewedAt = view->lastViewedAt;
        }
        sourceAt.push_back(std::move(source));
        for (const QString& tag : row.tags) {
            std::vector<std::size_t>& positions = positionsByTag[tag];
            // A tag listed twice on one entry counts the entry once.
            if (positions.empty() || positions.back() != i)
                positions.push_back(i);
        }
    }

    std::vector<MindboardCard> cards;
    for (const Topic& topic : topics) {
        QStringList tags;
        for (const auto& member : co_await topicsRepo->getInMembers(topic.uid))
            tags.append(member.tag);
        // A topic without member tags could match no entry and gets no card.
        if (tags.isEmpty())
            continue;
        // Sorted so that the card's tags do not depend on the order in which the repository
        // returns the members.
        std::sort(tags.begin(), tags.end());
        const QSet<QString> tagSet(tags.begin(), tags.end());

        // A topic with the tags a and b from the example above collects [0] and [0, 1], which ends
        // as [0, 1]. The sort has to come first, because unique removes only neighbouring
        // duplicates and the set yields its tags in no fixed order.
        std::vector<std::size_t> positions;
        for (const QString& tag : tagSet) {
            const auto found = positionsByTag.constFind(tag);
            if (found != positionsByTag.constEnd())
                positions.insert(positions.end(), found->begin(), found->end());
        }
        // In the collection's order, each entry once.
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        std::vector<TopicSourceEntry> sources;
        sources.reserve(positions.size());
        for (const std::size_t i : positions)
            sources.push_back(sourceAt[i]);
        const auto view = topicViews.constFind(topic.uid);
        // A topic that was never opened has no row here and is scored with no time and a count of
        // 0.
        const std::optional<Instant> lastOpenedAt =
            view != topicViews.constEnd() ? std::optional<Instant>(view->lastOpenedAt) : std::nullopt;
        const std::int64_t openCount = view != topicViews.constEnd() ? view->openCount : 0;

        MindboardCard card;
        card.topic = topic;
        card.tags = tags;
        card.entryCount = static_cast<int>(sources.size());
        // The bonus is part of the stored relevance, so a starred topic scored 12 carries 1012.
        card.relevance =
            scoreTopicRelevance(sources, lastOpenedAt, openCount, now) + (topic.starred ? 1000.0 : 0.0);
        // Starred is tested first: a starred topic is pinned even when it also has recent
        // activity.
        card.kind = topic.starred                                    ? MindboardCardKind::pinned
                    : _hasRecentActivity(sources, lastOpenedAt, now) ? MindboardCardKind::active
                                                                     : MindboardCardKind::recommended;
        // Holds every ranked entry that is not private, in rank order, while the previews stop at
        // 24. The background search gets the whole list, so a picture may come from an entry that
        // is not previewed.
        std::vector<std::int64_t> shownIds;
        for (const auto& ranked : kTopicEntryRanker.rank(sources, tagSet, now)) {
            const auto row = byId.constFind(ranked.entryId);
            if (row == byId.constEnd() || PrivateTag::isPrivate(row->tags))
                continue;
            shownIds.push_back(ranked.entryId);
            if (card.previewEntries.size() < 24)
                card.previewEntries.push_back(*row);
        }
        const MindboardBackgroundSource background =
            co_await findMindboardBackgroundSources(entriesRepo, storage, byId, shownIds, attached);
        card.backgroundImagePath = background.imagePath;
        card.backgroundLinkUrl = background.linkUrl;
        std::vector<std::optional<Instant>> edited;
        std::vector<std::optional<Instant>> viewed;
        for (const auto& s : sources) {
            // The edit time is present on every entry, so lastEditedAt is none only for a topic
            // without entries, while lastViewedAt is also none when no entry was ever viewed.
            edited.emplace_back(s.updatedAt);
            viewed.push_back(s.lastViewedAt);
        }
        card.lastEditedAt = latestOf(edited);
        card.lastViewedAt = latestOf(viewed);
        cards.push_back(std::move(card));
    }

    // Starred cards come first, then higher relevance, and the name settles equal scores.
    std::sort(cards.begin(), cards.end(), [](const MindboardCard& a, const MindboardCard& b) {
        if (a.topic.starred != b.topic.starred)
            return a.topic.starred;
        if (a.relevance != b.relevance)
            return a.relevance > b.relevance;
        return a.topic.name < b.topic.name;
    });
    // Sizing and rotation both receive the cards already sorted, so this has to stay below the
    // sort.
    _applyExceptionalCardSizing(cards);
    co_return ensureRotatingMindboardSuggestion(std::move(cards), now);
}

// Computes the strip from the finished cards, so an entry counts only for topics that have a card.
// Views are read again here rather than taken from the cards, which carry only the latest time per
// topic.
QCoro::Task<MindboardStatusSnapshot> buildStatus(Ref& ref) {
    auto cardsHolder = ref.watch(mindboardCardsProvider);
    // The topics only make the snapshot follow changes of the topic list.
    auto topicsHolder = ref.watchState(allTopicsListProvider);
    auto entriesRepo = ref.watch(entriesRepositoryProvider);
    auto entryViewsRepo = ref.watch(entryViewsRepositoryProvider);
    auto clock = ref.watch(clockProvider);

    const std::vector<MindboardCard> cards = co_await awaitAsyncData<std::vector<MindboardCard>>(cardsHolder);
    co_await awaitAsyncData<TopicList>(topicsHolder);
    const std::vector<EntryWithTags> kept = keptEntries(co_await entriesRepo->getAllEntriesWithTags());
    const auto views = co_await entryViewsRepo->getAllViews();
    // Both builders below get this same moment and zone, so the two parts of the snapshot agree on
    // what "now" is.
    const Instant now = clock->now();
    const QTimeZone zone = QTimeZone::systemTimeZone();

    std::vector<Instant> created;
    created.reserve(kept.size());
    for (const auto& row : kept)
        created.push_back(row.entry.createdAt);
    std::vector<Instant> viewed;
    for (const auto& view : views)
        viewed.push_back(view.lastViewedAt);

    // The cards' topics by upper-cased tag, as positions among the cards.
    std::unordered_map<QString, std::vector<int>, MindboardTagHash> cardsByTag;
    // A card whose tags differ only in case, such as "Art" and "ART", is listed twice under one
    // key; the duplicate goes when the combination is made unique.
    for (int k = 0; k < int(cards.size()); ++k) {
        for (const auto& tag : cards[size_t(k)].tags)
            cardsByTag[tag.toUpper()].push_back(k);
    }
    // Entries mostly fall into a few combinations of topics: each
    // combination's set of uids is built once and shared by its events.
    std::map<std::vector<int>, QSet<QString>> uidsOfCombination;
    std::vector<TopicDiversityEvent> events;
    events.reserve(kept.size());
    // Reused for each entry to save allocations; the map below stores its own copy as the key.
    std::vector<int> combination;
    for (const auto& row : kept) {
        combination.clear();
        for (const auto& tag : row.tags) {
            const auto found = cardsByTag.find(tag.toUpper());
            if (found != cardsByTag.end())
                combination.insert(combination.end(), found->second.begin(), found->second.end());
        }
        // Puts the positions into one form whatever the order of the entry's tags: [2, 0, 2] and
        // [0, 2] both become [0, 2] and share one set.
        std::sort(combination.begin(), combination.end());
        combination.erase(std::unique(combination.begin(), combination.end()), combination.end());
        auto uids = uidsOfCombination.find(combination);
        if (uids == uidsOfCombination.end()) {
            QSet<QString> set;
            for (const int k : combination)
                set.insert(cards[size_t(k)].topic.uid);
            uids = uidsOfCombination.emplace(combination, std::move(set)).first;
        }
        // An entry that matches no card has an empty combination and still adds an event, with an
        // empty set of uids.
        events.push_back({row.entry.createdAt, uids->second});
    }
    co_return MindboardStatusSnapshot{
        TopicActivityBuilder::buildKnowledgeTimeline(created, viewed, now, zone),
        TopicActivityBuilder::buildTopicDiversity(events, now, zone)};
}

// Makes one row per visible topic, including those without member tags, which stay at 0 entries
// and no dates. Every kept entry is tested against every topic's tags, so the work grows with
// topics times entries.
QCoro::Task<std::vector<TopicListItem>> buildListItems(Ref& ref) {
    auto topicsRepo = ref.watch(topicsRepositoryProvider);
    auto entriesRepo = ref.watch(entriesRepositoryProvider);
    auto entryViewsRepo = ref.watch(entryViewsRepositoryProvider);

    auto visible = topicsRepo->watchVisibleTopics();
    const TopicList topics = co_await awaitAsyncData<TopicList>(visible);
    const std::vector<EntryWithTags> kept = keptEntries(co_await entriesRepo->getAllEntriesWithTags());
    const auto views = co_await entryViewsRepo->getAllViews();

    std::vector<TopicListItem> items;
    items.reserve(topics.size());
    for (const Topic& topic : topics) {
        TopicListItem item{topic, 0, std::nullopt, std::nullopt};
        QSet<QString> names;
        for (const auto& member : co_await topicsRepo->getInMembers(topic.uid))
            names.insert(member.tag);
        if (!names.isEmpty()) {
            std::vector<std::optional<Instant>> edited;
            std::vector<std::optional<Instant>> viewed;
            for (const auto& row : kept) {
                // One matching tag is enough, and an entry that carries several of the topic's
                // tags is still counted once.
                if (!carriesAny(row.tags, names))
                    continue;
                ++item.entryCount;
                edited.emplace_back(row.entry.updatedAt);
                const auto view = views.constFind(row.entry.id);
                if (view != views.constEnd())
                    viewed.emplace_back(view->lastViewedAt);
            }
            item.lastEditedAt = latestOf(edited);
            item.lastViewedAt = latestOf(viewed);
        }
        items.push_back(std::move(item));
    }
    // Starred topics first, then by name; unlike on the board, relevance plays no part.
    std::sort(items.begin(), items.end(), [](const TopicListItem& a, const TopicListItem& b) {
        if (a.topic.starred != b.topic.starred)
            return a.topic.starred;
        return a.topic.name < b.topic.name;
    });
    co_return items;
}

} // namespace mindboard_providers_detail

// True when the topic was opened or one of its entries viewed within 45 days, or when at least two
// entries were edited within 30. Both limits are inclusive: a view 45 days ago counts, one 46 days
// ago does not.
bool _hasRecentActivity(const std::vector<TopicSourceEntry>& entries, std::optional<Instant> lastOpenedAt,
                        Instant now) {
    if (lastOpenedAt && wholeDaysSince(*lastOpenedAt, now) <= 45)
        return true;
    int recentEdits = 0;
    for (const auto& entry : entries) {
        if (entry.lastViewedAt && wholeDaysSince(*entry.lastViewedAt, now) <= 45)
            return true;
        // The counter grows only when the date test passes. A single edit 10 days ago is not
        // enough; edits 10 and 30 days ago are.
        if (wholeDaysSince(entry.updatedAt, now) <= 30 && ++recentEdits >= 2)
            return true;
    }
    return false;
}

// Walks the entries in rank order and returns the first picture that can be drawn, even if a
// higher-ranked entry already offered a link. A link is returned only when no entry has such a
// picture, and both fields are none when there is neither. The arguments are taken by value
// because the coroutine suspends, and references to a caller's temporaries could dangle by then.
QCoro::Task<MindboardBackgroundSource>
findMindboardBackgroundSources(std::shared_ptr<EntriesRepository> entries,
                               std::shared_ptr<AttachmentStorage> storage,
                               QHash<std::int64_t, EntryWithTags> byId, std::vector<std::int64_t> rankedIds,
                               std::optional<QSet<std::int64_t>> entriesWithAttachments) {
    std::optional<QString> link;
    for (const std::int64_t id : rankedIds) {
        std::vector<Attachment> attachments;
        // Without a set every entry is asked for its attachments; with one, entries outside it
        // cost no query.
        if (!entriesWithAttachments || entriesWithAttachments->contains(id))
            attachments = co_await entries->getAttachments(id);
        for (const Attachment& attachment : attachments) {
            // The kind "image" is enough whatever the type says, so an SVG stored under that kind
            // passes here and is left to the decoder check below.
            const bool image = attachment.kind == QLatin1String("image") ||
                               (attachment.mimeType.startsWith(QLatin1String("image/")) &&
                                attachment.mimeType != QLatin1String("image/svg+xml"));
            if (!image)
                continue;
            // Only a picture the card can draw: an SVG, or a file that is no
            // picture at all, would leave the card blank instead of letting a
            // link lend it one.
            const QString path = storage->resolve(attachment.relativePath);
            if (!path.isEmpty() && QFileInfo::exists(path) && RasterImageDecoder::canDecodeFile(path))
                co_return MindboardBackgroundSource{path, std::nullopt};
        }
        // Only the first link is kept, so it comes from the highest-ranked entry that has one. The
        // search goes on after that, because a later entry may still have a picture.
        if (!link) {
            const auto row = byId.constFind(id);
            if (row != byId.constEnd())
                link = UrlUtils::findUrlInTexts(
                    {row->entry.source, MarkdownEscapes::unescape(row->entry.content), row->entry.title});
        }
    }
    co_return MindboardBackgroundSource{std::nullopt, link};
}

const FutureProvider<std::vector<MindboardCard>> mindboardCardsProvider{
    "mindboardCardsProvider", [](Ref& ref) { return mindboard_providers_detail::buildCards(ref); }};

const FutureProvider<MindboardStatusSnapshot> mindboardStatusProvider{
    "mindboardStatusProvider", [](Ref& ref) { return mindboard_providers_detail::buildStatus(ref); }};

const FutureProvider<std::vector<TopicListItem>> topicListItemsProvider{
    "topicListItemsProvider", [](Ref& ref) { return mindboard_providers_detail::buildListItems(ref); }};

// The two watched states are not read; they make the suggestions be computed again when the topic
// list or the dismissals change. The service is a local of the coroutine and so lives until its
// result has been awaited.
const FutureProvider<TopicMergeSuggestions> topicMergeSuggestionsProvider{
    "topicMergeSuggestionsProvider", [](Ref& ref) -> QCoro::Task<TopicMergeSuggestions> {
        ref.watchState(allTopicsListProvider);
        ref.watchState(dismissedTopicsProvider);
        TopicDeduplicationService service(ref.watch(databaseProvider));
        co_return co_await service.pendingStarredMerges();
    }};

// The status is named although it already watches the cards, and the list is named because it
// depends on neither of them. A new provider built on topics has to be added here or register with
// the registry to be discarded as well.
void invalidateTopicViews(ProviderContainer& container) {
    container.invalidate(mindboardCardsProvider);
    container.invalidate(mindboardStatusProvider);
    container.invalidate(topicListItemsProvider);
    // The topic graph and any other view that registered for topic changes.
    ViewRefreshRegistry::instance().discard(RefreshedViews::topics, container);
    container.invalidate(topicMergeSuggestionsProvider);
}

} // namespace velkaris
