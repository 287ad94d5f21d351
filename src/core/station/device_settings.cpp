#include "core/station/device_settings.h"

#include <algorithm>

#include "core/common/codepage.h"
#include "core/config/ini_file.h"
#include "core/config/station_settings.h"

namespace kestrel {

namespace {

constexpr int kMinPollMs = 100;
constexpr int kMaxPollMs = 60'000;

}  // namespace

DeviceSettings LoadDeviceSettings(const std::string& baseDir, const char* section) {
    const IniFile ini(SettingsPath(baseDir));
    DeviceSettings s;
    s.enabled = ini.ReadBool(section, "Aktiv", false);
    s.model = ini.ReadInteger(section, "Modell", 0);
    s.port = ini.ReadString(section, "Anschluss", "");
    s.pollMs = std::clamp(ini.ReadInteger(section, "Abfrage", 1000), kMinPollMs, kMaxPollMs);
    return s;
}

void SaveDeviceSettings(const std::string& baseDir, const char* section,
                        const DeviceSettings& settings) {
    IniFile ini(SettingsPath(baseDir));
    // A key read back with a marker default tells whether the section has ever been written.
    const bool present = ini.ReadString(section, "Aktiv", "\x01") != "\x01";
    if (!settings.enabled && !present) {
        return;
    }
    ini.WriteBool(section, "Aktiv", settings.enabled);
    ini.WriteInteger(section, "Modell", settings.model);
    ini.WriteString(section, "Anschluss", settings.port);
    ini.WriteInteger(section, "Abfrage", std::clamp(settings.pollMs, kMinPollMs, kMaxPollMs));
}

DeviceFormTexts ToForm(const DeviceSettings& settings) {
    return {settings.enabled, std::to_string(settings.model), settings.port,
            std::to_string(settings.pollMs)};
}

bool FromForm(const DeviceFormTexts& form, DeviceSettings& settings, std::string& message) {
    DeviceSettings s;
    s.enabled = form.enabled;
    s.port = form.port;
    std::int32_t model = 0;
    std::int32_t poll = 0;
    const bool modelOk = ParseProfileInteger(form.model, model) && model > 0;
    const bool pollOk = ParseProfileInteger(form.pollMs, poll) && poll > 0;
    if (form.enabled && !modelOk) {
        message = Cp1252FromUtf8("Hamlib-Modell: '") + form.model +
                  Cp1252FromUtf8("' ist keine gültige Modellnummer");
        return false;
    }
    if (form.enabled && !pollOk) {
        message = Cp1252FromUtf8("Abfrage: '") + form.pollMs +
                  Cp1252FromUtf8("' ist keine gültige Zahl von Millisekunden");
        return false;
    }
    s.model = modelOk ? model : 0;
    s.pollMs = pollOk ? std::clamp(poll, kMinPollMs, kMaxPollMs) : 1000;
    settings = s;
    return true;
}

}  // namespace kestrel
