#include "core/config/log_selection.h"

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "core/common/errors.h"
#include "core/common/text.h"
#include "core/config/station_settings.h"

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
            fs::rename(entry.path(), wanted, ec);
            if (ec) {
                throw IoError(ec.value());
            }
            break;
        }
        if (ec) {
            throw IoError(ec.value());
        }
    }
}

}  // namespace kestrel
