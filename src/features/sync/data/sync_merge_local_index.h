#pragma once

// The local side of a merge: every entry row with its normalised tags, the
// uuid, fingerprint and content indexes over them, and the tag ids.
//
// `refresh` makes it what a full read of the database would give. Kept
// between the merges of one pull, it re-reads only what the connection's
// change journal names: the entry rows written since (the merges' own writes
// and anything written in between) and the tags of the rows whose links
// changed. Only those rows are indexed again and hashed again, with the
// revisions whose parent's fingerprint changed. When the journal no longer
// reaches back, the connection changed, a tag was renamed or removed, the
// row count or highest id disagree (rows removed without a report), too many
// rows changed or a refresh or a batch failed part way, it reads every row
// again.
//
// Between refreshes the merge updates the maps itself (`remember`,
// `noteFingerprint`); the rows it touches are its own writes, so the next
// refresh puts them back as the database has them. Used on the database
// worker only, by one merge at a time.

#include "core/database/tables.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace velkaris {

class SqlConnection;

class SyncMergeLocalIndex {
public:
    // Past this many changed rows one scan is cheaper than single reads.
    static constexpr size_t kMaxSingleReads = 500;

    struct Row {
        Entry row;
        QStringList tags;   // normalised, in link order
        QString contentKey; // SyncMergeEntryPhase::contentKey of the row
        // -1 for a row as read: it takes its place in the walk order of a
        // full read (newest createdAt first, equal times by the higher id).
        // A row the merge added since comes after those, in the order added.
        qint64 added = -1;
    };
    // Whether `a` comes before `b` in the walk order.
    static bool walksBefore(const Row& a, const Row& b);

    void refresh(SqlConnection& c);
    // The next refresh reads every row.
    void invalidate() { m_valid = false; }
    // Whether the last refresh re-read only changed rows (tests, benchmarks).
    bool lastRefreshWasPartial() const { return m_lastPartial; }

    // Puts a row (new, or re-read after a write) into the row map and the
    // content index, keeping a known row's place in the walk order.
    void remember(const Entry& row, const QStringList& tags);
    // Points `fingerprint` at a row the merge wrote.
    void noteFingerprint(const QString& fingerprint, std::int64_t id);

    QHash<std::int64_t, Row> rows;
    QHash<QString, std::vector<std::int64_t>> byContent;
    QHash<QString, std::int64_t> byUuid;
    QHash<QString, std::int64_t> byFingerprint;
    QHash<QString, std::int64_t> tagIds;      // exact stored name -> id
    QHash<QString, std::int64_t> tagIdsUpper; // upper-cased stored name -> first id
    // The local rows the merges wrote or matched incoming entries onto, in
    // the batches they committed, until someone takes them; a full read
    // keeps them.
    QSet<std::int64_t> merged;

private:
    // What the indexes hold for a row, to take it out again.
    struct Indexed {
        QString uuid;
        QString fingerprint;
        std::optional<QString> parent; // the parent fingerprint it was hashed with
        std::optional<std::int64_t> derivedFrom;
    };

    void clear();
    void readAll(SqlConnection& c);
    bool patch(SqlConnection& c);
    void readLinkOwners(SqlConnection& c);
    void retag(SqlConnection& c, const QSet<std::int64_t>& ids);
    void settle();
    void unindex(std::int64_t id);
    void indexUuid(std::int64_t id, const QString& uuid);
    std::optional<QString> parentFingerprint(const Row& row) const;
    void pickFingerprintOwner(const QString& fingerprint);
    void readTagIds(SqlConnection& c);

    QHash<std::int64_t, Indexed> m_indexed;
    QHash<QString, std::vector<std::int64_t>> m_uuidRows;
    QHash<QString, std::vector<std::int64_t>> m_fingerprintRows;
    QHash<std::int64_t, std::vector<std::int64_t>> m_children; // revisions by parent id
    QHash<std::int64_t, std::int64_t> m_linkOwners;             // entry_tags rowid -> entry id
    QHash<std::int64_t, QString> m_tagNames;                    // stored tag names by id
    QSet<std::int64_t> m_changed;    // rows read or changed since they were indexed
    QSet<std::int64_t> m_removed;    // rows gone since they were indexed
    QSet<QString> m_fingerprintKeys; // fingerprints whose owner must be picked again
    qint64 m_nextAdded = 0;
    std::uint64_t m_connectionId = 0;
    std::uint64_t m_sequence = 0;
    bool m_valid = false;
    bool m_lastPartial = false;
};

} // namespace velkaris
