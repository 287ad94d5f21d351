// The input line's recognition of an entry: its pattern, its class and the date it stands for.

#include <cstdlib>

#include "core/input/word_class.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    const std::string_view word = fuzz::AsView(data, size);
    if (WordPattern(word).size() != word.size()) {
        std::abort();
    }
    const WordClass wordClass = ClassifyWord(word);
    (void)WordClassName(wordClass);
    const std::string date = NormaliseDate(word, "2024");
    // A date comes out as "dd.MM.yyyy" or not at all.
    if (!date.empty() && (date.size() != 10 || date[2] != '.' || date[5] != '.')) {
        std::abort();
    }
    return 0;
}
