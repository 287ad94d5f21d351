#pragma once
// The operator's station data from "Kestrel.ini" and the paths of the current log.

#include <cstdint>
#include <string>

#include "core/store/log_paths.h"

namespace kestrel {

struct StationSettings {
    std::string myCall;     // own call sign; also the name of the current log
    std::string myDok;
    std::string name;
    std::string strasse;
    std::string ort;
    std::string land;
    std::string myLocator;  // own locator of the current call sign
    bool kwMode = false;
    bool autoLog = false;
    bool autoQsl = false;
    bool mapPoint = false;
    bool mapLine = false;
    bool mapLocator = false;
    std::int32_t utc = 0;   // hour offset handed to the clock functions
};

constexpr std::size_t kMaxSettingText = 80;
constexpr std::size_t kMaxLogsKey = 20;
constexpr std::size_t kHomeLocatorLength = 6;

inline constexpr const char* kSettingsFileName = "Kestrel.ini";

struct LoadedSettings {
    StationSettings settings;
    // False when "Kestrel.ini" does not exist: the settings are empty then and the settings
    // dialog has to run before the main window is shown.
    bool fileExisted = false;
};

// The settings file's path in the base directory.
std::string SettingsPath(const std::string& baseDir);

// Reads every key of the settings table with its default. Writes nothing. A settings file
// that exists but cannot be read (no rights, a read error, a folder or pipe in its place)
// raises IoError naming it: it is never taken for a missing file.
LoadedSettings LoadStationSettings(const std::string& baseDir);

// The first six characters of the own locator.
std::string HomeLocator(const std::string& myLocator);

// BaseDir + "Log/" + the call sign with every "/" replaced by "-" + ".LOG" (".LID", ".STD",
// ".SID").
LogPaths BuildLogPaths(const std::string& baseDir, const std::string& myCall);

// The working directory with the separator appended.
std::string BaseDirFromWorkingDirectory();

}  // namespace kestrel
