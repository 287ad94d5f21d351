#pragma once
// The log's clock. In the program it is the service library's GetTime/GetDate; tests use a
// fixed clock so that date and time rules are checked without waiting for midnight.

#include <cstdint>

#include "core/common/datetime.h"

namespace kestrel {

class Clock {
public:
    virtual ~Clock() = default;
    // Time of day shifted by the hour offset; only the fraction is meaningful.
    [[nodiscard]] virtual DateTime GetTime(std::int32_t hourOffset) const = 0;
    // The whole day number of the log date for that offset.
    [[nodiscard]] virtual DateTime GetDate(std::int32_t hourOffset) const = 0;
};

// A clock that shows whatever it was set to, whatever the offset.
class FixedClock final : public Clock {
public:
    FixedClock() = default;
    FixedClock(DateTime date, DateTime time) : date_(date), time_(time) {}

    void Set(DateTime date, DateTime time) {
        date_ = date;
        time_ = time;
    }
    [[nodiscard]] DateTime GetTime(std::int32_t) const override { return time_; }
    [[nodiscard]] DateTime GetDate(std::int32_t) const override { return date_; }

private:
    DateTime date_ = 0;
    DateTime time_ = 0;
};

}  // namespace kestrel
