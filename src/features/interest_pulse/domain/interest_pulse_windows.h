#pragma once

// The time windows of the interest pulse and their buckets: the last month
// in two-day buckets, 12 weeks and 6 months in weeks, a year in two-week
// buckets. The chosen window is stored under "interest_pulse_window" by
// its member name.

#include <QList>
#include <QString>

#include <optional>

namespace velkaris {

enum class PulseBucketUnit { day, week, month };

enum class InterestPulseWindow { lastMonth, weeks12, months6, year };

class InterestPulseWindows {
public:
    static constexpr const char* kKey = "interest_pulse_window";

    struct Spec {
        int bucketCount = 12;
        PulseBucketUnit unit = PulseBucketUnit::week;
        // Units per bucket.
        int step = 1;
    };
    static Spec spec(InterestPulseWindow window);
    static QString name(InterestPulseWindow window);
    static QList<InterestPulseWindow> all();
    // "lastMonth", "months6" and "year" name those windows; anything else,
    // in any other letter case, or nothing reads as `weeks12`.
    static InterestPulseWindow fromStored(const std::optional<QString>& stored);
};

} // namespace velkaris
