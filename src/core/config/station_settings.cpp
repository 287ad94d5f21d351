#include "core/config/station_settings.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "core/common/errors.h"
#include "core/common/text.h"
#include "core/config/ini_file.h"

namespace kestrel {

std::string SettingsPath(const std::string& baseDir) { return baseDir + kSettingsFileName; }

LoadedSettings LoadStationSettings(const std::string& baseDir) {
    LoadedSettings loaded;
    const IniFile ini(SettingsPath(baseDir));
    if (!ini.Exists()) {
        return loaded;
    }
    loaded.fileExisted = true;
    StationSettings& s = loaded.settings;
    const auto text = [&](const char* section, std::string_view key, const char* def) {
        return Left(ini.ReadString(section, key, def), kMaxSettingText);
    };
    s.myCall = text("General", "MyCall", "XX9XX");
    s.myDok = text("General", "MyDok", "Z00");
    s.name = text("Personal", "Name", "");
    s.strasse = text("Personal", "Strasse", "");
    s.ort = text("Personal", "Ort", "");
    s.land = text("Personal", "Land", "");
    s.myLocator = text("Logs", Left(s.myCall, kMaxLogsKey), "JN58AA");
    s.kwMode = ini.ReadBool("Modes", "KWMode", false);
    s.autoLog = ini.ReadBool("Modes", "AutoLog", false);
    s.autoQsl = ini.ReadBool("Modes", "AutoQSL", false);
    s.mapPoint = ini.ReadBool("Modes", "MapPoint", false);
    s.mapLine = ini.ReadBool("Modes", "MapLine", true);
    s.mapLocator = ini.ReadBool("Modes", "MapLocator", false);
    s.utc = ini.ReadInteger("General", "UTC", -1);
    return loaded;
}

std::string HomeLocator(const std::string& myLocator) {
    return Left(myLocator, kHomeLocatorLength);
}

LogPaths BuildLogPaths(const std::string& baseDir, const std::string& myCall) {
    std::string stem = myCall;
    for (char& c : stem) {
        if (c == '/') {
            c = '-';
        }
    }
    const std::string prefix = baseDir + "Log/" + stem;
    return {prefix + ".LOG", prefix + ".LID", prefix + ".STD", prefix + ".SID"};
}

std::string BaseDirFromWorkingDirectory() {
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) {
        if (errno != ERANGE) {
            throw IoError(errno);
        }
        buf.resize(buf.size() * 2);
    }
    std::string dir(buf.data());
    // Appended even to "/" itself; a doubled separator is harmless here.
    dir += '/';
    return dir;
}

}  // namespace kestrel
