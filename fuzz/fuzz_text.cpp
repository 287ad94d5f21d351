// The readers of single words and short texts: the input line's classification and date
// normalising, locators and coordinates, the EDI date option, and the code-page conversion.

#include <cmath>
#include <cstdlib>

#include "core/common/codepage.h"
#include "core/geo/locator.h"
#include "core/input/word_class.h"
#include "core/interchange/edi_export.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    const std::string_view text = fuzz::AsView(data, size);

    (void)WordClassName(ClassifyWord(text));
    (void)WordPattern(text);
    (void)NormaliseDate(text, "2026");

    for (const auto& position :
         {MaidenheadToPosition(text), QraToPosition(text), CoordinatesToPosition(text)}) {
        if (position && (!std::isfinite(position->latitude) || !std::isfinite(position->longitude))) {
            std::abort();
        }
    }
    (void)ParseAngle(text);
    (void)ParseEdiDateTime(text, false);
    (void)ParseEdiDateTime(text, true);

    // Every Windows-1252 text survives the trip to UTF-8 and back unchanged, apart from the
    // five bytes the code page leaves without a character.
    const std::string utf8 = Cp1252ToUtf8(text);
    const bool allDefined = text.find_first_of("\x81\x8D\x8F\x90\x9D") == std::string_view::npos;
    if (allDefined && Cp1252FromUtf8(utf8) != text) {
        std::abort();
    }
    (void)Cp1252FromUtf8(text);  // the same bytes taken as (possibly broken) UTF-8
    return 0;
}
