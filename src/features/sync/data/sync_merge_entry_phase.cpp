/*
 * Merges the entries of a decoded bundle into the local tables, settling each as an update, a
 * duplicate or a new row. load() has to run before applyRange(), since it refreshes the local
 * index and fills the incoming fingerprints and tags that decide() reads. decide() tries uuid,
 * fingerprint, content and revision slot in turn and inserts when none of them settles the row.
 * Each outcome is noted in m_idMap, through which a revision finds the local id of its root, so
 * ranges have to be applied in ascending order.
 */
#include "features/sync/data/sync_merge_entry_phase.h"

#include "core/database/sql_connection.h"
#include "core/database/table_access.h"
#include "core/entry/entry_revision_statements.h"
#include "core/entry/entry_store_statements.h"
#include "core/tags/tag_utils.h"
#include "core/backup/backup_bundle_identity.h"
#include "features/topics/data/topics_sync_entry_service.h"

#include <QUuid>

#include <algorithm>

namespace velkaris {

namespace sync_merge_entry_phase {

// Compares after normalizing and sorting, so neither the order of the tags nor a spelling that
// normalization evens out counts as a difference.
bool tagsEqual(const QStringList& a, const QStringList& b) {
    QStringList left = TagUtils::normalizeAll(a);
    QStringList right = TagUtils::normalizeAll(b);
    if (left.size() != right.size())
        return false;
    // QString orders by UTF-16 code units.
    std::sort(left.begin(), left.end());
    std::sort(right.begin(), right.end());
    return left == right;
}

// Leaves out tags and times, which the callers weigh separately. A missing title and an empty one
// count as different.
bool textsEqual(const Entry& local, const BackupEntry& incoming) {
    return local.title == incoming.title && local.content == incoming.content &&
           local.metadata == incoming.metadata && local.source == incoming.source;
}

// Upper-cases each tag itself, so it also accepts tags that were not normalized, unlike the exact
// lookup in queueTopicPayload().
bool holdsTopicsTag(const QStringList& tags) {
    return std::any_of(tags.begin(), tags.end(),
                       [](const QString& tag) { return tag.toUpper() == SystemTags::kTopicsSync; });
}

// The length prefix keeps neighbouring parts from running together: "ab" and "c" give "2:ab1:c",
// while "a" and "bc" give "1:a2:bc".
void appendKeyPart(QString& key, const QString& part) {
    key += QString::number(part.size());
    key += QLatin1Char(':');
    key += part;
}

} // namespace sync_merge_entry_phase

// The maps are initialized through m_local, so it must not be null and has to be declared before
// them in the class. m_order holds pointers into the bundle, which stay valid because m_bundle
// shares its ownership.
SyncMergeEntryPhase::SyncMergeEntryPhase(std::shared_ptr<const BackupBundle> bundle, MergePolicy policy,
                                         std::shared_ptr<SyncMergeLocalIndex> local, MergeTagLinks tagLinks)
    : m_bundle(std::move(bundle)), m_policy(policy), m_tagLinks(tagLinks), m_local(std::move(local)),
      m_rows(m_local->rows),
      m_byUuid(m_local->byUuid), m_byFingerprint(m_local->byFingerprint), m_tagIds(m_local->tagIds),
      m_tagIdsUpper(m_local->tagIdsUpper) {
    m_order.reserve(m_bundle->entries.size());
    for (const BackupEntry& e : m_bundle->entries)
        m_order.push_back(&e);
    // Every root is settled before a revision that points at it.
    std::stable_sort(m_order.begin(), m_order.end(), [](const BackupEntry* a, const BackupEntry* b) {
        const bool aRevision = a->derivedFromEntryId.has_value();
        const bool bRevision = b->derivedFromEntryId.has_value();
        if (aRevision != bRevision)
            return !aRevision;
        // Within roots and within revisions the older comes first and the bundle id breaks ties. A
        // root updated at 9 with revisions at 7 and 5 is therefore processed as root, 5, 7.
        if (a->updatedAt != b->updatedAt)
            return a->updatedAt < b->updatedAt;
        return a->id < b->id;
    });
}

// Builds the key under which findContentDuplicate() looks up m_local->byContent, so the rows there
// must be keyed in exactly this form. Tags are normalized and sorted, which makes their order
// irrelevant.
QString SyncMergeEntryPhase::contentKey(const std::optional<QString>& title, const QString& content,
                                        const QString& metadata, const QString& source,
                                        const QStringList& tags) {
    using namespace sync_merge_entry_phase;
    QStringList sorted = TagUtils::normalizeAll(tags);
    std::sort(sorted.begin(), sorted.end());
    QString key;
    key.reserve(content.size() + metadata.size() + source.size() + 64);
    // The marker tells a missing title from an empty one: the first gives "-", the second "t0:".
    if (title) {
        key += QLatin1Char('t');
        appendKeyPart(key, *title);
    } else {
        key += QLatin1Char('-');
    }
    appendKeyPart(key, content);
    appendKeyPart(key, metadata);
    appendKeyPart(key, source);
    for (const QString& tag : sorted)
        appendKeyPart(key, tag);
    return key;
}

void SyncMergeEntryPhase::load(SqlConnection& c) {
    m_local->refresh(c);
    m_incomingFingerprints = BackupBundleIdentity::backupFingerprints(*m_bundle);

    // Tag ids in a bundle are its own and need not match local ones, so links are resolved to
    // names here and tagId() finds the local id later.
    QHash<std::int64_t, QString> bundleTagNames;
    for (const BackupTag& tag : m_bundle->tags)
        bundleTagNames.insert(tag.id, tag.name);
    QSet<std::int64_t> linked;
    for (const BackupEntryTag& link : m_bundle->entryTags) {
        // Recorded before the name lookup: an entry counts as linked even when the tag id has no
        // name in the bundle.
        linked.insert(link.entryId);
        const auto name = bundleTagNames.constFind(link.tagId);
        if (name != bundleTagNames.constEnd())
            m_incomingTags[link.entryId].append(TagUtils::normalize(*name));
    }
    m_tagsUntold.clear();
    // Only with partial links does an entry without links mean "tags unknown"; otherwise it means
    // the entry has no tags.
    if (m_tagLinks == MergeTagLinks::partial) {
        for (const BackupEntry& e : m_bundle->entries)
            if (!linked.contains(e.id))
                m_tagsUntold.insert(e.id);
    }
}

// Takes the half-open range [from, to) of m_order and cuts it at size(): with 10 entries, 8 to 12
// settles 8 and 9.
void SyncMergeEntryPhase::applyRange(SqlConnection& c, int from, int to) {
    try {
        for (int i = from; i < to && i < size(); ++i)
            decide(c, *m_order[size_t(i)]);
    } catch (...) {
        // The batch rolls back; the maps already hold some of its rows.
        m_local->invalidate();
        throw;
    }
    // Runs only once the whole range has succeeded, so a failed batch adds no ids here. Duplicates
    // are included, because decide() maps them too.
    for (int i = from; i < to && i < size(); ++i) {
        const auto mapped = m_idMap.constFind(m_order[size_t(i)]->id);
        if (mapped != m_idMap.constEnd())
            m_local->merged.insert(*mapped);
    }
}

void SyncMergeEntryPhase::decide(SqlConnection& c, const BackupEntry& incoming) {
    using namespace sync_merge_entry_phase;
    const QString fingerprint = m_incomingFingerprints.value(incoming.id);
    const QStringList tags = m_incomingTags.value(incoming.id);
    // A row that does not tell its tags is compared and written with the
    // local tags: no tag is removed or withheld for links a file did not carry.
    const bool tagsUntold = m_tagsUntold.contains(incoming.id);
    // No value leaves the local tags alone, while an empty list removes them all; applyUpdate()
    // depends on the difference.
    const std::optional<QStringList> told = tagsUntold ? std::nullopt : std::optional<QStringList>(tags);
    const QString uuid = incoming.uuid.value_or(QString());
    // An update needs both a difference and a strictly later time. Identical rows at 100 and 200
    // stay as they are, and so do differing rows with equal times.
    const auto shouldApplySyncUpdate = [&](const LocalRow& local) {
        if (textsEqual(local.row, incoming) && (tagsUntold || tagsEqual(local.tags, tags)))
            return false;
        return incoming.updatedAt > local.row.updatedAt;
    };
    // The same version (same time, same texts) that tells more tags than the
    // local copy holds: the copy was made from a file that did not carry its
    // links (an earlier version's later chunk). The tags it withheld come in;
    // none is taken away.
    const auto restoresWithheldTags = [&](const LocalRow& local) {
        if (tagsUntold || incoming.updatedAt != local.row.updatedAt || !textsEqual(local.row, incoming))
            return false;
        const QStringList theirs = TagUtils::normalizeAll(tags);
        const QStringList mine = TagUtils::normalizeAll(local.tags);
        // Local tags A against incoming A and B qualify; local A and C against the same do not,
        // since C would be lost.
        return theirs.size() > mine.size() &&
               std::all_of(mine.begin(), mine.end(), [&](const QString& tag) { return theirs.contains(tag); });
    };

    // 1. The same uuid.
    if (!uuid.isEmpty()) {
        const auto byUuid = m_byUuid.constFind(uuid);
        if (byUuid != m_byUuid.constEnd()) {
            const std::int64_t localId = *byUuid;
            // Mapped before the outcome is known, because revisions need their root's local id
            // even when the root itself is skipped.
            m_idMap.insert(incoming.id, localId);
            const auto local = m_rows.constFind(localId);
            if (m_policy == MergePolicy::sync && local != m_rows.constEnd() &&
                shouldApplySyncUpdate(*local)) {
                applyUpdate(c, localId, incoming, told);
                ++m_imported;
            } else if (m_policy == MergePolicy::sync && local != m_rows.constEnd() &&
                       restoresWithheldTags(*local)) {
                relinkTags(c, localId, tags);
                ++m_imported;
            } else {
                m_debugLines.push_back(QStringLiteral("Merge skip uuid ") + uuid.left(8) +
                                       QStringLiteral("…: no newer or different content"));
                ++m_duplicates;
            }
            return;
        }
    }

    // 2. The same fingerprint.
    if (!fingerprint.isEmpty()) {
        const auto byFingerprint = m_byFingerprint.constFind(fingerprint);
        // A fingerprint whose id has no row in m_rows counts as no match, and the search goes on
        // with the content.
        const auto local = byFingerprint != m_byFingerprint.constEnd() ? m_rows.constFind(*byFingerprint)
                                                                       : m_rows.constEnd();
        if (local != m_rows.constEnd()) {
            const std::int64_t localId = *byFingerprint;
            m_idMap.insert(incoming.id, localId);
            // Step 1 did not find this uuid locally, so the two copies carry different ones or the
            // local copy has none.
            if (!uuid.isEmpty())
                unifyUuid(c, localId, uuid);
            if (m_policy == MergePolicy::sync && shouldApplySyncUpdate(*local)) {
                applyUpdate(c, localId, incoming, told);
                ++m_imported;
            } else {
                ++m_duplicates;
            }
            return;
        }
    }

    // 3. The same content, among roots or within the mapped root's family.
    std::optional<std::int64_t> root;
    // The lookup works because roots are sorted ahead of revisions. If the root is not in the
    // bundle, `root` stays empty, which rules out steps 3 and 4 for this row.
    if (incoming.derivedFromEntryId) {
        const auto mapped = m_idMap.constFind(*incoming.derivedFromEntryId);
        if (mapped != m_idMap.constEnd())
            root = *mapped;
    }
    // Equal content includes equal tags, which an untold row cannot show.
    if (const auto same = tagsUntold ? std::nullopt : findContentDuplicate(incoming, tags, root)) {
        // Only the mapping is recorded; the local row keeps its own uuid and time even if the
        // incoming one is newer.
        m_idMap.insert(incoming.id, *same);
        ++m_duplicates;
        return;
    }

    // 4. The revision slot: a root keeps one revision, the newest content.
    if (incoming.derivedFromEntryId && root) {
        const auto slot = EntryRevisionStatements(c).revisionOfRoot(*root);
        if (slot && m_rows.contains(slot->entry.id)) {
            const std::int64_t slotId = slot->entry.id;
            const QStringList slotTags = m_rows.value(slotId).tags;
            // With the slot at 100, a differing revision at 150 replaces it, and one at 120
            // arriving afterwards counts as a duplicate.
            const bool updated =
                incoming.updatedAt > slot->entry.updatedAt &&
                (!textsEqual(slot->entry, incoming) || (!tagsUntold && !tagsEqual(slotTags, tags)));
            if (updated) {
                applyUpdate(c, slotId, incoming, told);
                // A later revision can land in the same slot and takes its slotTags from m_rows,
                // so the index is told of the new state.
                if (const auto row = EntryStoreStatements(c).entryRow(slotId))
                    remember(*row, TagUtils::normalizeAll(told.value_or(slotTags)));
                ++m_imported;
            } else {
                ++m_duplicates;
            }
            // Updated or not, the incoming id points to the slot, as no row of its own is created.
            m_idMap.insert(incoming.id, slotId);
            return;
        }
    }

    // 5. A new row; a revision whose root is not in the bundle becomes a root.
    const std::int64_t localId = insert(c, incoming, tags, incoming.derivedFromEntryId ? root : std::nullopt);
    m_idMap.insert(incoming.id, localId);
    // Lets a later bundle row with the same fingerprint be recognized in step 2 instead of being
    // inserted again.
    if (!fingerprint.isEmpty())
        m_local->noteFingerprint(fingerprint, localId);
    ++m_imported;
}

std::optional<std::int64_t>
SyncMergeEntryPhase::findContentDuplicate(const BackupEntry& incoming, const QStringList& tags,
                                          std::optional<std::int64_t> root) const {
    const bool isRevision = incoming.derivedFromEntryId.has_value();
    // Without a mapped root there is no family to search, and matching among all roots would tie
    // the revision to an unrelated entry.
    if (isRevision && !root)
        return std::nullopt;
    const auto candidates = m_local->byContent.constFind(
        contentKey(incoming.title, incoming.content, incoming.metadata, incoming.source, tags));
    if (candidates == m_local->byContent.constEnd())
        return std::nullopt;
    const LocalRow* best = nullptr;
    for (const std::int64_t id : *candidates) {
        const auto found = m_rows.constFind(id);
        if (found == m_rows.constEnd())
            continue;
        const LocalRow& local = *found;
        // A root stands for itself in the family test, so for root 4 both row 4 and a row 9
        // derived from it fit: a revision equal to its root is a duplicate. A root matches only
        // other roots.
        const bool fits = isRevision ? local.row.derivedFromEntryId.value_or(local.row.id) == *root
                                     : !local.row.derivedFromEntryId.has_value();
        // Several rows can share one content; walksBefore() picks among them, not their position
        // in the candidate list.
        if (fits && (!best || SyncMergeLocalIndex::walksBefore(local, *best)))
            best = &local;
    }
    if (!best)
        return std::nullopt;
    return best->row.id;
}

// Reads the stored row, not the cached one. A missing or empty local uuid takes the incoming one;
// otherwise only a smaller one replaces it, so "b1" gives way to "a7" but not the reverse.
void SyncMergeEntryPhase::unifyUuid(SqlConnection& c, std::int64_t localId, const QString& incomingUuid) {
    const auto row = EntryStoreStatements(c).entryRow(localId);
    if (!row)
        return;
    // Two devices that met one entry under two uuids both keep the smaller.
    if (row->uuid && !row->uuid->isEmpty() && !(incomingUuid < *row->uuid))
        return;
    c.execute(QStringLiteral("UPDATE entries SET uuid = ? WHERE id = ?"), {incomingUuid, localId});
}

// Stores the incoming time, not the current one, so that the same version arriving again is no
// longer newer.
void SyncMergeEntryPhase::applyUpdate(SqlConnection& c, std::int64_t localId, const BackupEntry& incoming,
                                      const std::optional<QStringList>& told) {
    // When the file did not tell its tags, the local ones still decide whether the contents have
    // to be merged as topics.
    const QStringList tags = told ? *told : m_rows.value(localId).tags;
    QString content = incoming.content;
    if (sync_merge_entry_phase::holdsTopicsTag(tags)) {
        if (const auto local = EntryStoreStatements(c).entryRow(localId)) {
            // If the merge yields nothing, the incoming content is written unchanged.
            if (auto merged = TopicsSyncEntryService::mergeContents(incoming.content, local->content))
                content = std::move(*merged);
        }
    }
    // uuid, createdAt and the root link stay the local row's own.
    c.execute(
        QStringLiteral("UPDATE entries SET title = ?, content = ?, metadata = ?, source = ?, updated_at = ? "
                       "WHERE id = ?"),
        {incoming.title ? SqlValue(*incoming.title) : SqlValue(), content, incoming.metadata, incoming.source,
         incoming.updatedAt.seconds(), localId});
    if (told)
        relinkTags(c, localId, tags);
    // Queues the content as stored, after any topics merge, and normalizes the tags because the
    // receiver compares them exactly.
    queueTopicPayload(TagUtils::normalizeAll(tags), content);
}

// Keeps the sender's creation and update times. Without a root the row is stored as a root of its
// own.
std::int64_t SyncMergeEntryPhase::insert(SqlConnection& c, const BackupEntry& incoming,
                                         const QStringList& tags, std::optional<std::int64_t> root) {
    // An entry without a uuid gets a random one in lower case; unifyUuid() compares uuids by code
    // unit, so letter case would affect which is smaller.
    const QString uuid = incoming.uuid && !incoming.uuid->isEmpty()
                             ? *incoming.uuid
                             : QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const auto companion = EntriesCompanion::insert(incoming.content, incoming.createdAt, incoming.updatedAt,
                                                    {.uuid = std::optional<QString>(uuid),
                                                     .title = incoming.title,
                                                     .metadata = incoming.metadata,
                                                     .source = incoming.source,
                                                     .derivedFromEntryId = root});
    const std::int64_t id = insertInto(c, EntriesTable(), companion);
    const QStringList normal = TagUtils::normalizeAll(tags);
    relinkTags(c, id, normal);
    // Read back from the table so that the index receives the row as stored, with its new id, and
    // later rows of the bundle can match it.
    if (const auto row = EntryStoreStatements(c).entryRow(id))
        remember(*row, normal);
    queueTopicPayload(normal, incoming.content);
    return id;
}

// Replaces all links of the entry; an empty list leaves it without tags. Callers must therefore
// pass the complete set, not just additions.
void SyncMergeEntryPhase::relinkTags(SqlConnection& c, std::int64_t localId, const QStringList& tags) {
    c.execute(QStringLiteral("DELETE FROM entry_tags WHERE entry_id = ?"), {localId});
    for (const QString& tag : TagUtils::normalizeAll(tags)) {
        // Should two names resolve to one tag id, the repeated pair is skipped instead of failing
        // the batch.
        c.execute(QStringLiteral("INSERT OR IGNORE INTO entry_tags (entry_id, tag_id) VALUES (?, ?)"),
                  {localId, tagId(c, tag)});
    }
}

// Returns the local id for a tag name, creating the tag if needed. If the normal form is "WORK"
// and a stored "Work" has id 3, the exact lookup misses, the folded one finds 3, and that row is
// renamed.
std::int64_t SyncMergeEntryPhase::tagId(SqlConnection& c, const QString& name) {
    const QString normal = TagUtils::normalize(name);
    if (const auto exact = m_tagIds.constFind(normal); exact != m_tagIds.constEnd())
        return *exact;
    // A stored row that differs only in letter case is the same tag, as the
    // entry store treats it: it takes the normal spelling.
    if (const auto folded = m_tagIdsUpper.constFind(normal); folded != m_tagIdsUpper.constEnd()) {
        const std::int64_t id = *folded;
        c.execute(QStringLiteral("UPDATE tags SET name = ? WHERE id = ?"), {normal, id});
        // The next lookup of this name now hits the exact map and does not repeat the UPDATE.
        m_tagIds.insert(normal, id);
        return id;
    }
    c.execute(QStringLiteral("INSERT INTO tags (name) VALUES (?)"), {normal});
    const std::int64_t id = c.lastInsertRowId();
    // Both maps learn the new id, so the next entry with this tag reuses the row. If the batch
    // fails, applyRange() invalidates the index that may hold such ids.
    m_tagIds.insert(normal, id);
    m_tagIdsUpper.insert(normal, id);
    return id;
}

// Expects normalized tags, since the test is exact. Payloads are only collected here; content that
// does not decode is passed over, while its entry row stays written.
void SyncMergeEntryPhase::queueTopicPayload(const QStringList& tags, const QString& content) {
    if (!tags.contains(SystemTags::kTopicsSync))
        return;
    if (auto payload = TopicsSyncPayload::tryDecode(content))
        m_topicPayloads.push_back(std::move(*payload));
}

} // namespace velkaris
