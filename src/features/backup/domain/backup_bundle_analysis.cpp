/*
 * Condenses a decoded bundle into one analysis value without changing the bundle. It first builds
 * lookup tables over entry ids, tag names and links, then counts attachments, proofs, revisions
 * and uuids against them. The tag ranking and the entry rows come last because they read those
 * tables. Rows get their short text from the preview function, which also works on its own.
 */
#include "features/backup/domain/backup_bundle_analysis.h"

#include "core/tags/tag_utils.h"
#include "shared/utils/markdown_escapes.h"
#include "shared/utils/unicode_trim.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <limits>

namespace velkaris {

namespace {

// Attachment sizes come from the file; a damaged one must not overflow the sum.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // Two numbers overflow together only when they share a sign, so the sign of b tells which end
    // was passed: the largest value plus 1 stays the largest value.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

} // namespace

QString BackupBundleAnalysis::previewOf(const QString& content) {
    QString out;
    out.reserve(std::min<qsizetype>(content.size(), kPreviewLimit + 1));
    bool inSpace = false;
    const QString text = MarkdownEscapes::unescape(content);
    for (const QChar c : UnicodeTrim::trimmedView(text)) {
        if (UnicodeTrim::isPatternSpace(c.unicode())) {
            inSpace = true;
            continue;
        }
        // A run of white space is written as one blank, and only once a further character follows
        // it. The view is already trimmed, so no blank can open the text.
        if (inSpace)
            out += QLatin1Char(' ');
        inSpace = false;
        out += c;
        // One unit past the limit is enough to know the preview gets cut.
        if (out.size() > kPreviewLimit)
            break;
    }
    if (out.size() <= kPreviewLimit)
        return out;
    // With 130 plain letters the loop stops at 121 units, and the text is cut to 117 plus the
    // ellipsis, 118 in all. If units 117 and 118 form a surrogate pair, 116 are kept.
    qsizetype keep = kPreviewKept;
    if (out.at(keep - 1).isHighSurrogate() && out.at(keep).isLowSurrogate())
        --keep;
    out.truncate(keep);
    out += QChar(0x2026);
    return out;
}

BackupBundleAnalysis BackupBundleAnalysis::fromBundle(const BackupBundle& bundle, const QString& fileName) {
    BackupBundleAnalysis a;
    a.fileName = fileName;
    a.formatVersion = bundle.formatVersion;
    a.exportedAt = bundle.exportedAt;
    a.appVersion = bundle.appVersion;
    a.entryCounts = BackupEntryCounts::fromBundle(bundle);
    a.tagCount = int(bundle.tags.size());
    a.attachmentCount = int(bundle.attachments.size());
    a.proofCount = int(bundle.entryProofs.size());

    // Filled completely before any check, because a revision may stand before its parent in the
    // bundle.
    QSet<std::int64_t> entryIds;
    entryIds.reserve(qsizetype(bundle.entries.size()));
    for (const BackupEntry& e : bundle.entries)
        entryIds.insert(e.id);
    QHash<std::int64_t, QString> tagNames;
    tagNames.reserve(qsizetype(bundle.tags.size()));
    for (const BackupTag& t : bundle.tags)
        tagNames.insert(t.id, t.name);

    QHash<std::int64_t, QStringList> tagsByEntry;
    for (const BackupEntryTag& link : bundle.entryTags) {
        // A link to an unknown tag id is skipped. The others are appended in link order, which
        // becomes the order of the row's tags.
        const auto name = tagNames.constFind(link.tagId);
        if (name != tagNames.cend())
            tagsByEntry[link.entryId].append(*name);
    }

    QHash<std::int64_t, int> attachmentsByEntry;
    QHash<QString, int> kindIndex;
    for (const BackupAttachment& att : bundle.attachments) {
        ++attachmentsByEntry[att.entryId];
        const auto known = kindIndex.constFind(att.kind);
        if (known == kindIndex.cend()) {
            // The index is taken before the new pair is appended, so it points at that pair. The
            // vector keeps the order of first appearance, which a hash would lose.
            kindIndex.insert(att.kind, int(a.attachmentKinds.size()));
            a.attachmentKinds.emplace_back(att.kind, 1);
        } else {
            ++a.attachmentKinds[std::size_t(*known)].second;
        }
        a.attachmentBytes = saturatingAdd(a.attachmentBytes, att.sizeBytes);
        if (att.dataBase64 && !att.dataBase64->isEmpty())
            ++a.embeddedAttachments;
        if (!entryIds.contains(att.entryId))
            ++a.integrity.orphanAttachments;
    }

    QHash<std::int64_t, int> proofsByEntry;
    for (const BackupEntryProof& proof : bundle.entryProofs)
        ++proofsByEntry[proof.entryId];
    // Several proofs of one entry share a key, so the size counts distinct entry ids.
    a.entriesWithProof = int(proofsByEntry.size());

    QHash<std::int64_t, int> revisionsByRoot;
    QHash<QString, int> uuidUses;
    for (const BackupEntry& e : bundle.entries) {
        if (e.derivedFromEntryId) {
            if (entryIds.contains(*e.derivedFromEntryId))
                ++revisionsByRoot[*e.derivedFromEntryId];
            else
                ++a.integrity.orphanRevisions;
        }
        if (e.uuid && !e.uuid->isEmpty())
            ++uuidUses[*e.uuid];
        else
            ++a.integrity.missingUuids;
    }
    a.rootsWithRevisions = int(revisionsByRoot.size());
    for (const int n : revisionsByRoot)
        a.maxRevisionsPerRoot = std::max(a.maxRevisionsPerRoot, n);
    // A uuid carried by three entries adds one here, not three.
    for (const int n : uuidUses) {
        if (n > 1)
            ++a.integrity.duplicateUuids;
    }

    // Tag usage counts each name in an entry's list, entry by entry.
    QHash<QString, int> usage;
    for (const BackupEntry& e : bundle.entries) {
        // Going through the entries leaves out links whose entry is not in the bundle.
        const auto tags = tagsByEntry.constFind(e.id);
        if (tags == tagsByEntry.cend())
            continue;
        for (const QString& name : *tags)
            ++usage[name];
    }
    std::vector<BackupTagUsageRow> tagRows;
    tagRows.reserve(std::size_t(usage.size()));
    for (auto it = usage.cbegin(); it != usage.cend(); ++it)
        tagRows.push_back({it.key(), it.value()});
    const auto byUse = [](const BackupTagUsageRow& x, const BackupTagUsageRow& y) {
        if (x.count != y.count)
            return x.count > y.count;
        // Names are unique here, so this tie-break makes the order independent of the hash's
        // iteration order.
        return x.name < y.name; // UTF-16 code units
    };
    if (tagRows.size() > std::size_t(kTopTagLimit)) {
        std::partial_sort(tagRows.begin(), tagRows.begin() + kTopTagLimit, tagRows.end(), byUse);
        tagRows.resize(std::size_t(kTopTagLimit));
    } else {
        std::sort(tagRows.begin(), tagRows.end(), byUse);
    }
    a.topTags = std::move(tagRows);

    a.entries.reserve(bundle.entries.size());
    for (const BackupEntry& e : bundle.entries) {
        BackupEntryAnalysisRow row;
        row.id = e.id;
        row.uuid = e.uuid;
        row.title = e.title;
        row.preview = previewOf(e.content);
        row.tags = tagsByEntry.value(e.id);
        // Read from the tag names, so row.tags must be filled first.
        row.isTrashed = TrashTag::isTrashed(row.tags);
        row.isRevision = e.derivedFromEntryId.has_value();
        row.derivedFromEntryId = e.derivedFromEntryId;
        row.attachmentCount = attachmentsByEntry.value(e.id);
        row.proofCount = proofsByEntry.value(e.id);
        row.updatedAt = e.updatedAt;
        a.entries.push_back(std::move(row));
    }
    // Rows with the same time keep their bundle order.
    std::stable_sort(a.entries.begin(), a.entries.end(),
                     [](const BackupEntryAnalysisRow& x, const BackupEntryAnalysisRow& y) {
                         return x.updatedAt > y.updatedAt;
                     });
    return a;
}

} // namespace velkaris
