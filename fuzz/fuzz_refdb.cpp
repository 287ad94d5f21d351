// The reference databases: DXCC and DOK look-ups over any file content, and the conversion of
// a country file.

#include "core/refdb/cty_import.h"
#include "core/refdb/dok_lookup.h"
#include "core/refdb/dxcc_lookup.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    std::string_view rest = fuzz::AsView(data, size);
    const std::string_view word = fuzz::NextPart(rest, '\n');
    const std::string path = fuzz::ScratchDir() + "db.txt";
    fuzz::WriteFile(path, rest);
    (void)LookupDxccInFile(path, word);
    (void)LookupDokInFile(path, word);
    const std::string calls[] = {std::string(word), std::string(word.substr(0, word.size() / 2))};
    (void)LookupDxccCountries(path, calls);
    try {
        (void)ConvertCtyToDxcc(fuzz::AsView(data, size));
    } catch (const CtyFormatError&) {
        // A refusal with a message is the expected answer to a malformed country file.
    }
    return 0;
}
