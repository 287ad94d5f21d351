// The date-time texts of the contest export's range: the first byte says start or end of day.

#include <cstdlib>

#include "core/interchange/edi_export.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    if (size == 0) {
        return 0;
    }
    const bool endOfDay = (data[0] & 1) != 0;
    const std::string_view text = fuzz::AsView(data + 1, size - 1);
    // yyyymmddhhmm: twelve digits at most, never negative.
    if (const auto value = ParseEdiDateTime(text, endOfDay);
        value && (*value < 0 || *value > 999'999'999'999)) {
        std::abort();
    }
    (void)EdiBandName(text);
    return 0;
}
