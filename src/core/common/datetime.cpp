/*
 * Converts between calendar dates or times of day and the day-count double, and prints them.
 * Splitting goes through whole milliseconds, so the date and the time taken from one value agree,
 * and both formatters build on that split.
 */
#include "core/common/datetime.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace kestrel {
namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;
using std::chrono::year_month_day;

// Day 0 of the count: 1 January 1900 is 2, and earlier dates are negative.
constexpr sys_days kEpoch = sys_days{year{1899} / month{12} / day{30}};

// Callers rule out NaN and infinity first, for which llround has no defined result.
std::int64_t RoundedMilliseconds(DateTime value) {
    return static_cast<std::int64_t>(std::llround(value * static_cast<double>(kMillisecondsPerDay)));
}

// Rounds down where plain division rounds towards zero. The value -0.25 is -21,600,000 ms: plain
// division gives day 0, this gives day -1, so it reads as 29 December 1899, 18:00.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return q;
}

}  // namespace

DateTime DateToValue(const CivilDate& date) {
    const sys_days d{year{date.year} / month{static_cast<unsigned>(date.month)} /
                     day{static_cast<unsigned>(date.day)}};
    return static_cast<double>((d - kEpoch).count());
}

DateTime TimeToValue(const TimeOfDay& time) {
    const std::int64_t ms =
        ((static_cast<std::int64_t>(time.hour) * 60 + time.minute) * 60 + time.second) * 1000 +
        time.millisecond;
    return static_cast<double>(ms) / static_cast<double>(kMillisecondsPerDay);
}

CivilDate ValueToDate(DateTime value) {
    if (!std::isfinite(value)) {
        return {};
    }
    const std::int64_t dayNumber = FloorDiv(RoundedMilliseconds(value), kMillisecondsPerDay);
    const year_month_day ymd{kEpoch + days{dayNumber}};
    return {static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
            static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

TimeOfDay ValueToTime(DateTime value) {
    if (!std::isfinite(value)) {
        return {};
    }
    const std::int64_t ms = RoundedMilliseconds(value);
    // Between 0 and 86,399,999 even for negative values, because the day was rounded down; the
    // hour therefore stays within 0 to 23.
    std::int64_t rest = ms - FloorDiv(ms, kMillisecondsPerDay) * kMillisecondsPerDay;
    TimeOfDay t;
    t.millisecond = static_cast<int>(rest % 1000);
    rest /= 1000;
    t.second = static_cast<int>(rest % 60);
    rest /= 60;
    t.minute = static_cast<int>(rest % 60);
    t.hour = static_cast<int>(rest / 60);
    return t;
}

std::string FormatDate(DateTime value) {
    const CivilDate d = ValueToDate(value);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", d.day, d.month, d.year);
    return buf;
}

std::string FormatTime(DateTime value, bool withSeconds) {
    const TimeOfDay t = ValueToTime(value);
    char buf[16];
    if (withSeconds) {
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    } else {
        std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
    }
    return buf;
}

}  // namespace kestrel
