#pragma once
// Which additions around the log are switched on, from the settings file. Reading never
// writes: a settings file without these keys stays as it is.

#include <string>

#include "core/station/station_desk.h"

namespace kestrel {

inline constexpr const char* kStationSection = "Station";

// [Station] Duplikate: 0 never asks about a repeated contact, 1 (or no key) asks within a
// contest, 2 also about a station worked the same day on the same band outside a contest.
StationOptions LoadStationOptions(const std::string& baseDir);

}  // namespace kestrel
