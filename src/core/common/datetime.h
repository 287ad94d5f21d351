#pragma once
// Date-time values as the log and the clock functions exchange them: a double whose integer
// part counts days since 30 December 1899 and whose fraction is the time of day.

#include <cstdint>
#include <string>

namespace kestrel {

using DateTime = double;

struct CivilDate {
    int year = 1899;
    int month = 12;
    int day = 30;
    friend bool operator==(const CivilDate&, const CivilDate&) = default;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;

DateTime DateToValue(const CivilDate& date);
DateTime TimeToValue(const TimeOfDay& time);

// Both split the value after rounding it to the nearest whole millisecond, so 0.9999999999
// is 00:00:00 of the next day.
CivilDate ValueToDate(DateTime value);
TimeOfDay ValueToTime(DateTime value);

// "dd.MM.yyyy"
std::string FormatDate(DateTime value);
// "hh:mm", or "hh:mm:ss" with seconds; only the time of day of the value counts.
std::string FormatTime(DateTime value, bool withSeconds = false);

}  // namespace kestrel
