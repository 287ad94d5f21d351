#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <ctime>

#include "core/common/datetime.h"
#include "kestreldll/clock_functions.h"
#include "kestreldll/kestrel_dll.h"

namespace kestreldll {
namespace {

using kestrel::FormatTime;

constexpr std::int64_t kToday = 46'371;  // 15.12.2026

LocalMoment At(int h, int m, int s, int ms = 0) {
    return {kToday, ((static_cast<std::int64_t>(h) * 60 + m) * 60 + s) * 1000 + ms};
}

TEST(ClockFunctions, DayBoundaries) {
    struct Case {
        std::int32_t offset;
        LocalMoment local;
        const char* shownTime;
        std::int64_t date;
    };
    const Case cases[] = {
        {0, At(14, 35, 12), "14:35:12", kToday},
        {-1, At(0, 30, 0), "23:30:00", kToday - 1},
        {-1, At(1, 30, 0), "00:30:00", kToday},
        {-2, At(1, 59, 59), "23:59:59", kToday - 1},
        {-2, At(2, 0, 0), "00:00:00", kToday},
        {+1, At(23, 30, 0), "00:30:00", kToday},
        // A positive offset keeps today's date all day long.
        {+1, At(12, 0, 0), "13:00:00", kToday},
        {+1, At(0, 0, 0), "01:00:00", kToday},
        {0, At(0, 0, 0), "00:00:00", kToday},
        {0, At(23, 59, 59, 999), "23:59:59", kToday},
        // Unsupported offsets are the local time, never a position in the offset table.
        {5, At(10, 0, 0), "10:00:00", kToday},
        {-3, At(0, 30, 0), "00:30:00", kToday},
        {INT32_MIN, At(8, 15, 0), "08:15:00", kToday},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.offset) + " " + c.shownTime);
        const double t = ShiftedTime(c.offset, c.local);
        EXPECT_TRUE(t >= 0.0 && t < 2.0);
        EXPECT_EQ(FormatTime(t, true), c.shownTime);
        EXPECT_EQ(ShiftedDate(c.offset, c.local), static_cast<double>(c.date));
    }
}

TEST(ClockFunctions, OffsetTableConstantsAreKept) {
    // The table's decimal constants, not exact hours: files have always been stamped with them.
    EXPECT_DOUBLE_EQ(ShiftedTime(-2, At(0, 0, 0)), 0.9166666666);
    EXPECT_DOUBLE_EQ(ShiftedTime(-1, At(0, 0, 0)), 0.95833333333);
    EXPECT_DOUBLE_EQ(ShiftedTime(+1, At(0, 0, 0)), 0.041666666);
    EXPECT_GT(ShiftedTime(-1, At(6, 0, 0)), 1.0);  // only the fraction is the time of day
    EXPECT_EQ(FormatTime(ShiftedTime(-1, At(6, 0, 0))), "05:00");
}

TEST(ClockFunctions, LocalNowAgreesWithTheSystemCalendar) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const LocalMoment m = LocalNow();
    const double expectedDay = kestrel::DateToValue({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday});
    // A midnight between the two readings would move the day by one.
    EXPECT_LE(std::abs(static_cast<double>(m.dayNumber) - expectedDay), 1.0);
    EXPECT_GE(m.millisecondOfDay, 0);
    EXPECT_LT(m.millisecondOfDay, 86'400'000);
}

TEST(ServiceLibraryFile, ExportsTheThreeFunctionsByName) {
    void* lib = ::dlopen(KESTREL_DLL_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    for (const char* name : {"GetTime", "GetDate", "SortiereCallIndex"}) {
        EXPECT_NE(::dlsym(lib, name), nullptr) << name;
    }
    // Nothing of the inside leaks out as a symbol of its own.
    EXPECT_EQ(::dlsym(lib, "_ZN10kestreldll11ShiftedTimeEiRKNS_11LocalMomentE"), nullptr);
    using ClockFn = double (*)(std::int32_t);
    const auto getDate = reinterpret_cast<ClockFn>(::dlsym(lib, "GetDate"));
    const auto getTime = reinterpret_cast<ClockFn>(::dlsym(lib, "GetTime"));
    const double date = getDate(0);
    EXPECT_EQ(date, std::floor(date));
    EXPECT_GE(getTime(0), 0.0);
    EXPECT_LT(getTime(0), 1.0);
    ::dlclose(lib);
}

}  // namespace
}  // namespace kestreldll
