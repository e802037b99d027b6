#pragma once

// What the interest pulse shows: per tag, the entries created in each time
// bucket of the window.

#include "features/interest_pulse/domain/interest_pulse_windows.h"
#include "shared/domain/tag_entry_ref.h"

#include <QDate>
#include <QList>

namespace velkaris {

struct InterestPulseBucket {
    int count = 0;
    // The entries with the tag created in the bucket, in input order.
    QList<TagEntryRef> entries;
};

struct InterestPulseRow {
    QString tag;
    // One per bucket start, oldest first.
    QList<InterestPulseBucket> buckets;
    // The tag's colour index in the interest graph of all entries; 0 when
    // it has no node there.
    int colorIndex = 0;
    // Entries with the tag in the whole window.
    int total = 0;
};

struct InterestPulseData {
    QList<InterestPulseRow> rows;
    // The first day of every bucket (at local midnight), oldest first.
    QList<QDate> bucketStarts;
    PulseBucketUnit unit = PulseBucketUnit::week;
    // The largest bucket count among the rows; 0 without rows.
    int maxCount = 0;
};

} // namespace velkaris
