#include "kestreldll/clock_functions.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "kestreldll/kestrel_dll.h"

namespace kestreldll {
namespace {

// The day fractions the offsets add. They are the decimal constants the log files have always
// been stamped with, not exact hours: keep them, or times near a full minute shift.
constexpr long double kHourOffsetTable[4] = {
    0.9166666666L,   // -2: one day minus 2 hours
    0.95833333333L,  // -1: one day minus 1 hour
    0.0L,            //  0
    0.041666666L,    // +1
};

constexpr std::int64_t kMsPerDay = 86'400'000;

long double OffsetFraction(std::int32_t hourOffset) {
    if (hourOffset < -2 || hourOffset > 1) {
        return 0.0L;
    }
    return kHourOffsetTable[hourOffset + 2];
}

// "hh:mm:ss" of a day fraction after rounding to the millisecond, as the program shows it.
void TimeText(double value, char (&out)[9]) {
    std::int64_t ms = std::llround(value * static_cast<double>(kMsPerDay));
    ms %= kMsPerDay;
    if (ms < 0) {
        ms += kMsPerDay;
    }
    const auto s = ms / 1000;
    std::snprintf(out, sizeof out, "%02d:%02d:%02d", static_cast<int>(s / 3600),
                  static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
}

}  // namespace

LocalMoment LocalNow() {
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    const std::time_t secs = ts.tv_sec;
    std::tm local{};
    ::localtime_r(&secs, &local);
    LocalMoment m;
    m.millisecondOfDay =
        ((static_cast<std::int64_t>(local.tm_hour) * 60 + local.tm_min) * 60 + local.tm_sec) * 1000 +
        ts.tv_nsec / 1'000'000;
    // Days from 1899-12-30 to the local civil date (days_from_civil).
    std::int64_t y = local.tm_year + 1900;
    const std::int64_t mo = local.tm_mon + 1;
    const std::int64_t d = local.tm_mday;
    y -= mo <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const std::int64_t unixDays = era * 146097 + doe - 719468;
    m.dayNumber = unixDays + 25569;  // 1970-01-01 is day 25569
    return m;
}

double ShiftedTime(std::int32_t hourOffset, const LocalMoment& now) {
    const long double t =
        static_cast<long double>(now.millisecondOfDay) / static_cast<long double>(kMsPerDay);
    return static_cast<double>(t + OffsetFraction(hourOffset));
}

double ShiftedDate(std::int32_t hourOffset, const LocalMoment& now) {
    char shifted[9];
    char local[9];
    TimeText(ShiftedTime(hourOffset, now), shifted);
    TimeText(static_cast<double>(now.millisecondOfDay) / static_cast<double>(kMsPerDay), local);
    // Only a negative offset can take the log clock back over midnight; then the shifted
    // clock reads later than the local one. A positive offset always reads later, so the
    // comparison must not apply to it, or every QSO before 23:00 would carry yesterday's date.
    const bool wentBack = hourOffset < 0 && OffsetFraction(hourOffset) != 0.0L;
    const bool yesterday = wentBack && std::strcmp(shifted, local) > 0;
    return static_cast<double>(now.dayNumber - (yesterday ? 1 : 0));
}

}  // namespace kestreldll

double GetTime(std::int32_t hourOffset) {
    return kestreldll::ShiftedTime(hourOffset, kestreldll::LocalNow());
}

double GetDate(std::int32_t hourOffset) {
    return kestreldll::ShiftedDate(hourOffset, kestreldll::LocalNow());
}
