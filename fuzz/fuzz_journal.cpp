// A log opened with any bytes as its journal and its record files: a torn or forged journal
// never crashes the opening, and the check and the repair take whatever the files hold.

#include <filesystem>

#include "core/common/errors.h"
#include "core/config/station_settings.h"
#include "core/store/journal.h"
#include "core/store/log_check.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    const std::string_view input = fuzz::AsView(data, size);
    const LogPaths log = BuildLogPaths(fuzz::ScratchDir(), "DL9XYZ");
    std::filesystem::create_directories(fuzz::ScratchDir() + "Log");
    const auto writeAll = [&] {
        fuzz::WriteFile(log.logPath, input);
        fuzz::WriteFile(log.lidPath, input);
        fuzz::WriteFile(log.stdPath, input);
    };
    writeAll();
    fuzz::WriteFile(JournalPathOf(log), input);
    try {
        (void)ReadJournal(JournalPathOf(log));
        (void)RecoverLog(log);
    } catch (const KestrelError&) {
        // A journal naming offsets no file can take is refused with a message.
    }
    std::filesystem::remove(JournalPathOf(log));
    writeAll();
    (void)CheckLog(log, CheckDepth::Full).Lines(log);
    (void)RepairLog(log);
    return 0;
}
