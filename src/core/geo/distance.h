#pragma once
// Great-circle distance (QRB) and initial bearing from the own location to the other station.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/geo/locator.h"

namespace kestrel {

// 40009 km of meridian circumference over 360 degrees.
constexpr double kKmPerDegree = 40009.0 / 360.0;

struct DistanceBearing {
    double distanceKm = 0;
    double bearingDegrees = 0;  // clockwise from north, 0 up to below 360 (360 only by rounding)
};

// On a sphere. Coinciding positions give 0 km and bearing 0; from a pole every direction is
// the same meridian, so the bearing is 180 from the north pole and 0 from the south pole.
// Never NaN.
DistanceBearing GreatCircle(Position own, Position other);

// A location text to a position, chosen by its first character and length: a sign or digit
// starts coordinates; otherwise five or seven characters are a QRA locator and six a
// Maidenhead locator. nullopt for anything else, the empty text included.
std::optional<Position> LocationToPosition(std::string_view text);

struct DistanceBearingResult {
    bool valid = false;  // false when either text is no locator or coordinate text
    double distanceKm = 0;
    double bearingDegrees = 0;
};

// Both texts through LocationToPosition, then GreatCircle.
DistanceBearingResult DistanceAndBearing(std::string_view own, std::string_view other);

// The two texts of the QRB and Winkel fields.
struct DistanceBearingTexts {
    std::string distance;  // rounded to the decimals, right-aligned in at least 5 characters
    std::string bearing;   // rounded to whole degrees, right-aligned in at least 3 characters
};

// Both texts are empty when either location is not recognised, so the fields show nothing
// rather than a made-up distance (and a save stores 0 for them).
DistanceBearingTexts DistanceAndBearingText(std::string_view own, std::string_view other,
                                            std::uint8_t decimals = 0);

}  // namespace kestrel
