#pragma once

#include <cmath>
#include <cstdint>

#include "core/common/clock.h"

namespace kestrel::test {

// A clock that applies the hour offset it is asked with, as the log clock does, so a caller
// that forgets to pass the station's offset shows the wrong time.
class ShiftedClock final : public Clock {
  public:
    ShiftedClock(DateTime date, DateTime time) : date_(date), time_(time) {}
    void Set(DateTime date, DateTime time) {
        date_ = date;
        time_ = time;
    }
    [[nodiscard]] DateTime GetTime(std::int32_t hourOffset) const override {
        const DateTime t = time_ + hourOffset / 24.0;
        return t - std::floor(t);
    }
    [[nodiscard]] DateTime GetDate(std::int32_t hourOffset) const override {
        return date_ + std::floor(time_ + hourOffset / 24.0);
    }

  private:
    DateTime date_;
    DateTime time_;
};

}  // namespace kestrel::test
