/*
 * Turns a chart's days into axis ticks. Of two or more days only the first and last are read, as
 * calendar dates in the zone, so the list must ascend; the dates between are generated, turned
 * into local midnights and thinned to eight.
 */
#include "features/topics/domain/chart_time_axis_ticks.h"

#include "features/topics/domain/topic_activity_builder.h"

#include <QDateTime>

namespace velkaris {

std::vector<Instant> _thinChartTicks(const std::vector<Instant>& ticks, int maximum) {
    const int n = static_cast<int>(ticks.size());
    if (maximum >= n)
        return ticks;
    if (maximum <= 0)
        return {};
    // Rounding up keeps the result within the maximum: 15 ticks with a maximum of 8 give step 2
    // and 8 ticks, where rounding down would keep all 15.
    const int step = (n + maximum - 1) / maximum;
    std::vector<Instant> thinned;
    for (int i = 0; i < n; i += step)
        thinned.push_back(ticks[static_cast<size_t>(i)]);
    return thinned;
}

std::vector<Instant> chartTimeAxisTicks(const std::vector<Instant>& days, const QTimeZone& zone) {
    if (days.empty())
        return {};
    if (days.size() == 1)
        return {days.front()};
    const QDate first = days.front().toUtcDateTime().toTimeZone(zone).date();
    const QDate last = days.back().toUtcDateTime().toTimeZone(zone).date();
    // Calendar dates throughout: a weekly step of 7 × 24 hours would slide off
    // Monday across a daylight-saving change.
    std::vector<QDate> dates;
    if (first.daysTo(last) > 100) {
        QDate tick = first.day() == 1 ? first : QDate(first.year(), first.month(), 1).addMonths(1);
        for (; tick <= last; tick = tick.addMonths(1))
            dates.push_back(tick);
    } else {
        const int weekday = first.dayOfWeek(); // Monday 1 .. Sunday 7
        // The modulo keeps a Monday start at offset 0 instead of 7; a Wednesday (3) gives 5, the
        // next Monday.
        for (QDate tick = first.addDays((8 - weekday) % 7); tick <= last; tick = tick.addDays(7))
            dates.push_back(tick);
    }
    // A short span such as Tuesday to Friday holds no Monday, so its two ends are labelled.
    if (dates.empty())
        return {TopicActivityBuilder::startOfDay(first, zone), TopicActivityBuilder::startOfDay(last, zone)};
    std::vector<Instant> ticks;
    ticks.reserve(dates.size());
    for (const QDate& d : dates)
        ticks.push_back(TopicActivityBuilder::startOfDay(d, zone));
    return _thinChartTicks(ticks, 8);
}

} // namespace velkaris
