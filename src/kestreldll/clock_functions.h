#pragma once
// The clock rules without the system clock, so they can be checked at any hour.

#include <cstdint>

namespace kestreldll {

// Time of day and date of the local clock at one moment.
struct LocalMoment {
    std::int64_t dayNumber = 0;       // days since 30 December 1899
    std::int64_t millisecondOfDay = 0;  // 0 .. 86,399,999
};

LocalMoment LocalNow();

double ShiftedTime(std::int32_t hourOffset, const LocalMoment& now);
double ShiftedDate(std::int32_t hourOffset, const LocalMoment& now);

}  // namespace kestreldll
