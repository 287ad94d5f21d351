#include "core/station/station_options.h"

#include "core/config/ini_file.h"
#include "core/config/station_settings.h"

namespace kestrel {

StationOptions LoadStationOptions(const std::string& baseDir) {
    const IniFile ini(SettingsPath(baseDir));
    StationOptions options;
    switch (ini.ReadInteger(kStationSection, "Duplikate", 1)) {
        case 0:
            options.duplicates = DuplicateRule::Off;
            break;
        case 2:
            options.duplicates = DuplicateRule::ContestAndDay;
            break;
        default:
            options.duplicates = DuplicateRule::Contest;
            break;
    }
    return options;
}

}  // namespace kestrel
