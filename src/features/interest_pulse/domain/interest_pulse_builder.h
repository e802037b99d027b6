#pragma once

// Counts the entries per tag and time bucket of the pulse window, colours
// each tag with its community in the interest graph of all entries (so a
// tag keeps its colour when the window changes) and keeps the rows worth
// showing. Buckets are whole local calendar days: every bucket starts at
// local midnight and entries are placed by their local creation date, also
// across a clock change.

#include "core/entry/entry_with_tags.h"
#include "features/interest_pulse/domain/interest_pulse_data.h"
#include "features/mindmap/domain/tag_graph_builder.h"

#include <QDateTime>

#include <vector>

namespace velkaris {

class InterestPulseBuilder {
public:
    static constexpr int kRowLimit = 40;

    static InterestPulseData build(const std::vector<EntryWithTags>& entries, int bucketCount,
                                   int paletteSize, int step, PulseBucketUnit unit,
                                   const QDateTime& now = QDateTime::currentDateTime(),
                                   const TagGraphBuilder::Labeller& labeller = {});

    // At most `limit` rows, in their given order: first the tags busiest in
    // the newest bucket, then those with the largest totals. A limit below 1
    // or not below the row count keeps every row.
    static QList<InterestPulseRow> takeVisibleRows(const QList<InterestPulseRow>& rows, int limit);

    // The calendar steps, open for tests.
    static QList<QDate> bucketStarts(const QDate& today, int count, PulseBucketUnit unit, int step);
    static QDate bucketEnd(const QDate& start, PulseBucketUnit unit, int step);
    // The bucket holding `day`, or -1.
    static int bucketIndex(const QDate& day, const QList<QDate>& starts, PulseBucketUnit unit, int step);
    // The first day of the month `months` after the month of `date`.
    static QDate addMonths(const QDate& date, int months);
};

} // namespace velkaris
