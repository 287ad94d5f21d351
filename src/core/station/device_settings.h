#pragma once
// Settings of a transceiver or rotator reached through Hamlib, in their own section of the
// settings file ([Rig], [Rotator]). While a device is off nothing of it is written, so a
// settings file of an operator without one stays byte for byte as it was.

#include <string>

namespace kestrel {

inline constexpr const char* kRigSection = "Rig";
inline constexpr const char* kRotatorSection = "Rotator";

struct DeviceSettings {
    bool enabled = false;
    int model = 0;      // Hamlib's model number ("rigctl -l", "rotctl -l")
    std::string port;   // a device such as /dev/ttyUSB0, or host:port of a network daemon
    int pollMs = 1000;  // how often the device is asked

    bool operator==(const DeviceSettings&) const = default;
};

// The poll interval is kept between 100 ms and a minute.
DeviceSettings LoadDeviceSettings(const std::string& baseDir, const char* section);

// Writes the section's keys when the device is on, or when the section is already there (to
// record that it was switched off); otherwise writes nothing.
void SaveDeviceSettings(const std::string& baseDir, const char* section,
                        const DeviceSettings& settings);

// The texts of one device's part of the "Transceiver und Rotor" dialog.
struct DeviceFormTexts {
    bool enabled = false;
    std::string model;
    std::string port;
    std::string pollMs;
};

[[nodiscard]] DeviceFormTexts ToForm(const DeviceSettings& settings);

// The settings the texts stand for; a model number or interval that is not a whole number
// (checked only while the device is on) leaves a German message naming the field instead.
[[nodiscard]] bool FromForm(const DeviceFormTexts& form, DeviceSettings& settings,
                            std::string& message);

}  // namespace kestrel
