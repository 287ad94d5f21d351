#include "core/config/log_selection.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "core/common/errors.h"
#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/config/station_settings.h"
#include "core/store/journal.h"

namespace kestrel {

namespace fs = std::filesystem;

std::string LogNameOfFile(std::string_view path) {
    std::string name = Left(UpperCaseAscii(FileStem(path)), kMaxSettingText);
    if (name.empty()) {
        throw KestrelError("Die Datei \x84" + StripPath(path) +
                           "\x93 kann nicht als Log geladen werden: ihr Name ergibt kein "
                           "Rufzeichen (erwartet z.B. DL1ABC.LOG).");
    }
    return name;
}

void AdoptLogFileNames(const LogPaths& paths) {
    // Each file is renamed on its own; a run cut short leaves some renamed and the next
    // opening renames the rest. The lock keeps a station that is writing the log under its
    // old names from being renamed away under its feet.
    std::optional<LogLock> lock;
    bool renamed = false;
    for (const std::string* path :
         {&paths.logPath, &paths.lidPath, &paths.stdPath, &paths.sidPath}) {
        const fs::path wanted(*path);
        std::error_code ec;
        if (fs::exists(wanted, ec) || !fs::is_directory(wanted.parent_path(), ec)) {
            continue;
        }
        const std::string wantedName = wanted.filename().string();
        for (const auto& entry : fs::directory_iterator(wanted.parent_path(), ec)) {
            if (!EqualsIgnoreCaseAscii(entry.path().filename().string(), wantedName)) {
                continue;
            }
            if (!lock) {
                lock.emplace(LogLock::Acquire(paths));
            }
            RenameFile(entry.path().string(), wanted.string());
            renamed = true;
            break;
        }
        if (ec) {
            throw IoError(ec.value(), wanted.parent_path().string());
        }
    }
    if (renamed) {
        SyncDirectoryOf(paths.logPath);
    }
}

}  // namespace kestrel
