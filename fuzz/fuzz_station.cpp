// The station's list files: super check partial and call histories over any file content,
// looked up with the first line as the typed text.

#include "core/station/call_history.h"
#include "core/station/super_check.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    std::string_view rest = fuzz::AsView(data, size);
    const std::string_view typed = fuzz::NextPart(rest, '\n');
    SuperCheck scp;
    scp.Parse(rest);
    (void)scp.Find(typed, 20);
    (void)ScpLine({std::string(typed)}, scp, typed, 60);
    CallHistory history;
    history.Parse(rest);
    (void)history.Find(typed);
    return 0;
}
