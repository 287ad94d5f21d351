#include "core/store/records.h"

#include "core/common/errors.h"

namespace kestrel {

std::int32_t DateKeyOf(std::string_view datum) {
    const auto c = [&](std::size_t k) -> std::int32_t {
        const char ch = k <= datum.size() ? datum[k - 1] : '0';
        return static_cast<std::int32_t>(static_cast<unsigned char>(ch)) - '0';
    };
    return c(7) * 10'000'000 + c(8) * 1'000'000 + c(9) * 100'000 + c(10) * 10'000 +
           c(4) * 1'000 + c(5) * 100 + c(1) * 10 + c(2);
}

std::uint16_t TimeKeyOf(std::string_view startTime) {
    const auto digit = [&](std::size_t k) -> int {
        if (k > startTime.size()) {
            throw ConvertError("");
        }
        const char ch = startTime[k - 1];
        if (ch < '0' || ch > '9') {
            throw ConvertError(std::string(1, ch));
        }
        return ch - '0';
    };
    const int d1 = digit(1);
    const int d2 = digit(2);
    const int d4 = digit(4);
    const int d5 = digit(5);
    return static_cast<std::uint16_t>(d1 * 1000 + d2 * 100 + d4 * 10 + d5);
}

void SetQsoDate(QsoRecord& rec, std::string_view datum) {
    rec.datum = datum;
    rec.dateKey = DateKeyOf(rec.datum.View());
}

void SetQsoStartTime(QsoRecord& rec, std::string_view startTime) {
    const std::uint16_t key = TimeKeyOf(startTime);
    rec.startTime = startTime;
    rec.timeKey = key;
}

}  // namespace kestrel
