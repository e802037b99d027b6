#include "features/interest_pulse/domain/interest_pulse_builder.h"

#include "features/interest_graph/domain/interest_graph_builder.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace velkaris {

namespace {
int interestPulseSpanDays(PulseBucketUnit unit, int step) {
    return unit == PulseBucketUnit::week ? 7 * step : step;
}

int interestPulseFloorDiv(int a, int b) {
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// Each use of a tag in the window: (tag slot, bucket, entry).
struct InterestPulseUse {
    int slot;
    int bucket;
    int ref;
};

// The uses and entry references of a build, kept by each thread for the
// next one: freshly allocated, their pages are faulted in again on every
// rebuild.
struct InterestPulseScratch {
    std::vector<InterestPulseUse> uses;
    std::vector<TagEntryRef> refs;

    static InterestPulseScratch& forThisThread() {
        thread_local InterestPulseScratch scratch;
        return scratch;
    }
};
} // namespace

QDate InterestPulseBuilder::addMonths(const QDate& date, int months) {
    const int m = date.month() + months - 1;
    const int year = date.year() + interestPulseFloorDiv(m, 12);
    const int month = ((m % 12) + 12) % 12 + 1;
    return QDate(year, month, 1);
}

QList<QDate> InterestPulseBuilder::bucketStarts(const QDate& today, int count, PulseBucketUnit unit,
                                                int step) {
    QList<QDate> starts;
    const int last = count - 1;
    if (unit == PulseBucketUnit::month) {
        const QDate first(today.year(), today.month(), 1);
        for (int i = 0; i <= last; ++i)
            starts.push_back(addMonths(first, (i - last) * step));
        return starts;
    }
    // Calendar days, not 24-hour spans: a bucket across a clock change
    // still starts at midnight.
    const int span = interestPulseSpanDays(unit, step);
    for (int i = 0; i <= last; ++i)
        starts.push_back(today.addDays(-qint64(last - i) * span));
    return starts;
}

QDate InterestPulseBuilder::bucketEnd(const QDate& start, PulseBucketUnit unit, int step) {
    if (unit == PulseBucketUnit::month)
        return addMonths(start, step);
    return start.addDays(interestPulseSpanDays(unit, step));
}

int InterestPulseBuilder::bucketIndex(const QDate& day, const QList<QDate>& starts, PulseBucketUnit unit,
                                      int step) {
    for (int i = int(starts.size()) - 1; i >= 0; --i)
        if (starts[i] <= day && day < bucketEnd(starts[i], unit, step))
            return i;
    return -1;
}

QList<InterestPulseRow> InterestPulseBuilder::takeVisibleRows(const QList<InterestPulseRow>& rows,
                                                              int limit) {
    if (limit < 1 || limit >= rows.size())
        return rows;
    auto lastCount = [](const InterestPulseRow& r) {
        return r.buckets.isEmpty() ? 0 : r.buckets.last().count;
    };
    QList<const InterestPulseRow*> active;
    for (const InterestPulseRow& r : rows)
        if (lastCount(r) > 0)
            active.push_back(&r);
    std::stable_sort(active.begin(), active.end(), [&](const InterestPulseRow* a, const InterestPulseRow* b) {
        if (lastCount(*a) != lastCount(*b))
            return lastCount(*a) > lastCount(*b);
        if (a->total != b->total)
            return a->total > b->total;
        return a->tag < b->tag;
    });
    QSet<QString> chosen;
    for (const InterestPulseRow* r : active) {
        if (chosen.size() >= limit)
            break;
        chosen.insert(r->tag);
    }
    for (const InterestPulseRow& r : rows) {
        if (chosen.size() >= limit)
            break;
        chosen.insert(r.tag);
    }
    QList<InterestPulseRow> kept;
    for (const InterestPulseRow& r : rows)
        if (chosen.contains(r.tag))
            kept.push_back(r);
    return kept;
}

InterestPulseData InterestPulseBuilder::build(const std::vector<EntryWithTags>& entries, int bucketCount,
                                              int paletteSize, int step, PulseBucketUnit unit,
                                              const QDateTime& now,
                                              const TagGraphBuilder::Labeller& labeller) {
    const int count = std::max(bucketCount, 1);
    step = std::max(step, 1);
    const QDate today = now.toLocalTime().date();
    InterestPulseData data;
    data.unit = unit;
    data.bucketStarts = bucketStarts(today, count, unit, step);
    const QDate windowEnd = bucketEnd(data.bucketStarts.last(), unit, step);

    // The tags' communities in the interest graph of all entries; the rest
    // of that graph is not needed here.
    const QHash<QString, int> colorOf = InterestGraphBuilder::colorIndices(entries, paletteSize);

    // Every bucket from local midnight of its first day; the window ends at
    // the midnight after its last day.
    std::vector<Instant> startInstants;
    startInstants.reserve(std::size_t(count));
    for (const QDate& d : data.bucketStarts)
        startInstants.push_back(Instant::fromDateTime(d.startOfDay()));
    const Instant windowFrom = startInstants.front();
    const Instant windowTo = Instant::fromDateTime(windowEnd.startOfDay());

    // First each use of a tag in the window, with the counts per tag and
    // bucket; then the lists, each allocated once at its size.
    InterestPulseScratch& scratch = InterestPulseScratch::forThisThread();
    std::vector<InterestPulseUse>& uses = scratch.uses;
    std::vector<TagEntryRef>& refs = scratch.refs;
    uses.clear();
    refs.clear();
    QStringList tagOfSlot;
    std::vector<int> perBucket; // slot * count + bucket
    std::vector<int> totals;
    QHash<QString, int> slotOf;
    QStringList tags;
    for (const EntryWithTags& entry : entries) {
        // An entry belongs to the local day it was made: between that day's
        // midnight and the next (as instants, so nothing is converted per
        // entry).
        const Instant created = entry.entry.createdAt;
        if (created < windowFrom || created >= windowTo)
            continue;
        TagGraphBuilder::uniqueTags(entry.tags, tags);
        if (tags.isEmpty())
            continue;
        const auto after = std::upper_bound(startInstants.begin(), startInstants.end(), created);
        const int i = int(after - startInstants.begin()) - 1;
        if (i < 0)
            continue;
        const int ref = int(refs.size());
        refs.push_back({entry.entry.id, labeller ? labeller(entry) : TagGraphBuilder::label(entry)});
        for (const QString& tag : tags) {
            auto it = slotOf.constFind(tag);
            int slot;
            if (it == slotOf.cend()) {
                slot = int(tagOfSlot.size());
                slotOf.insert(tag, slot);
                tagOfSlot.push_back(tag);
                perBucket.resize(perBucket.size() + std::size_t(count), 0);
                totals.push_back(0);
            } else {
                slot = *it;
            }
            uses.push_back({slot, i, ref});
            ++perBucket[std::size_t(slot) * std::size_t(count) + std::size_t(i)];
            ++totals[std::size_t(slot)];
        }
    }
    if (tagOfSlot.isEmpty())
        return data;
    std::vector<QList<InterestPulseBucket>> bucketsOf(static_cast<std::size_t>(tagOfSlot.size()));
    for (std::size_t slot = 0; slot < bucketsOf.size(); ++slot) {
        QList<InterestPulseBucket>& buckets = bucketsOf[slot];
        buckets.resize(count);
        for (int b = 0; b < count; ++b) {
            const int n = perBucket[slot * std::size_t(count) + std::size_t(b)];
            buckets[b].count = n;
            buckets[b].entries.reserve(n);
        }
    }
    for (const InterestPulseUse& use : uses)
        bucketsOf[std::size_t(use.slot)][use.bucket].entries.push_back(refs[std::size_t(use.ref)]);
    // The labels live on in the buckets; the scratch lets go of them.
    refs.clear();

    std::vector<int> order(static_cast<std::size_t>(tagOfSlot.size()));
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = int(k);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (totals[std::size_t(a)] != totals[std::size_t(b)])
            return totals[std::size_t(a)] > totals[std::size_t(b)];
        return tagOfSlot[a] < tagOfSlot[b];
    });
    QList<InterestPulseRow> rows;
    rows.reserve(qsizetype(order.size()));
    for (const int slot : order) {
        InterestPulseRow row;
        row.tag = tagOfSlot[slot];
        row.total = totals[std::size_t(slot)];
        row.colorIndex = colorOf.value(row.tag, 0);
        row.buckets = std::move(bucketsOf[std::size_t(slot)]);
        rows.push_back(std::move(row));
    }
    data.rows = takeVisibleRows(rows, kRowLimit);
    for (const InterestPulseRow& r : data.rows)
        for (const InterestPulseBucket& b : r.buckets)
            data.maxCount = std::max(data.maxCount, b.count);
    return data;
}

} // namespace velkaris
