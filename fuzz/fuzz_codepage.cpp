// Conversion between Windows-1252 and UTF-8, at the boundary of every text shown or read.

#include <cstdlib>

#include "core/common/codepage.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    const std::string_view bytes = fuzz::AsView(data, size);
    // Any bytes as UTF-8, valid or not, become some single-byte text without failing.
    (void)Cp1252FromUtf8(bytes);
    // Every single-byte text survives the way out to UTF-8 and back.
    if (Cp1252FromUtf8(Cp1252ToUtf8(bytes)) != bytes) {
        std::abort();
    }
    return 0;
}
