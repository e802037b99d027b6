/*
 * Turns a plan's fingerprints into previews that can be shown and sorted. One pass over the
 * library snapshot builds a fingerprint-to-label hash, each pull and push fingerprint is looked up
 * in it, and both lists are then sorted on their own. The coroutine entry point only adds the
 * library read in front of the synchronous path.
 */
#include "features/sync/data/sync_plan_labels.h"

#include "core/tags/tag_utils.h"
#include "shared/utils/markdown_escapes.h"
#include "shared/utils/unicode_trim.h"

#include <QRegularExpression>

#include <algorithm>

namespace velkaris {

namespace sync_plan_labels_detail {

// The lower-cased key is built once per preview rather than in every comparison. std::move is only
// a cast, so the label is still intact when its key is made. The stable sort leaves "Note" and
// "note" in plan order.
void sortByLabel(std::vector<SyncPlanEntryPreview>& previews) {
    std::vector<std::pair<QString, SyncPlanEntryPreview>> keyed;
    keyed.reserve(previews.size());
    for (SyncPlanEntryPreview& p : previews)
        keyed.emplace_back(p.label.toLower(), std::move(p));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    previews.clear();
    for (auto& [key, p] : keyed)
        previews.push_back(std::move(p));
}

// The last field records whether the label came from a local entry (true) or is the shortened
// fingerprint (false).
SyncPlanEntryPreview previewOf(const QString& fingerprint, const QHash<QString, QString>& labels) {
    const auto it = labels.constFind(fingerprint);
    if (it != labels.cend())
        return {*it, fingerprint, true};
    return {SyncPlanLabels::fallbackLabel(fingerprint), fingerprint, false};
}

} // namespace sync_plan_labels_detail

QString SyncPlanLabels::privateLabel() {
    // The entry lists' own text for a private entry (same context and
    // source), so both read alike in every language.
    return QCoreApplication::translate("velkaris::PrivateEntryLabels", "Private entry");
}

QString SyncPlanLabels::displayLabel(const EntryWithTags& row) {
    // Checked before the title or content is touched, so no private text can enter the label.
    if (PrivateTag::isPrivate(row.tags))
        return privateLabel();
    QString label;
    if (row.entry.title)
        label = UnicodeTrim::trimmed(*row.entry.title);
    // Trimming before the cut skips leading blank lines: "\n\nMilk\r\nEggs" gives "Milk", not an
    // empty first line.
    if (label.isEmpty()) {
        static const QRegularExpression lineBreak(QStringLiteral("\\r?\\n"));
        const QString content = UnicodeTrim::trimmed(row.entry.content);
        label = UnicodeTrim::trimmed(MarkdownEscapes::unescape(content.section(lineBreak, 0, 0)));
    }
    if (label.isEmpty())
        label = QStringLiteral("Entry ") + QString::number(row.entry.id);
    // 48 units stay whole; 49 become 48 plus the ellipsis.
    if (label.size() > kMaxLabelLength)
        label = label.left(kMaxLabelLength) + QStringLiteral("\u2026");
    return label;
}

QString SyncPlanLabels::fallbackLabel(const QString& fingerprint) {
    if (fingerprint.size() > 10)
        return fingerprint.left(8) + QStringLiteral("\u2026");
    return fingerprint;
}

QHash<QString, QString> SyncPlanLabels::localFingerprintLabels(const SyncLibrarySnapshot& library) {
    QHash<QString, QString> labels;
    labels.reserve(static_cast<qsizetype>(library.rows.size()));
    for (const EntryWithTags& row : library.rows) {
        // Rows without a fingerprint get no label.
        const auto fp = library.fingerprintsById.constFind(row.entry.id);
        if (fp != library.fingerprintsById.cend())
            labels.insert(*fp, displayLabel(row));
    }
    return labels;
}

SyncPlanLabels::Previews SyncPlanLabels::buildFrom(const SyncLibrarySnapshot& library, const SyncPlan& plan) {
    const QHash<QString, QString> labels = localFingerprintLabels(library);
    Previews out;
    for (const QString& fp : plan.pullFingerprints)
        out.first.push_back(sync_plan_labels_detail::previewOf(fp, labels));
    for (const QString& fp : plan.pushFingerprints)
        out.second.push_back(sync_plan_labels_detail::previewOf(fp, labels));
    sync_plan_labels_detail::sortByLabel(out.first);
    sync_plan_labels_detail::sortByLabel(out.second);
    return out;
}

// The plan is taken by value because it is used after the suspension; the repository is a
// reference and must outlive the read.
QCoro::Task<SyncPlanLabels::Previews> SyncPlanLabels::build(EntriesRepository& entries, SyncPlan plan) {
    const auto library = co_await SyncLibrarySnapshot::read(entries);
    co_return buildFrom(*library, plan);
}

} // namespace velkaris
