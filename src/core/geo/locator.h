#pragma once
// Locator and coordinate texts to positions on the globe: six-character Maidenhead locators,
// five- or seven-character QRA locators (the older European VHF grid) and geographic
// coordinates such as "+8:30/+50:06".

#include <optional>
#include <string_view>

namespace kestrel {

// Degrees, east and north positive.
struct Position {
    double longitude = 0;
    double latitude = 0;
};

// Exactly six characters: A-R, A-R, 0-9, 0-9, A-X, A-X (either case).
bool IsMaidenheadLocator(std::string_view text);
// The centre of the sub-square; nullopt when the text is not a Maidenhead locator.
std::optional<Position> MaidenheadToPosition(std::string_view text);

// Five or seven characters: two letters, the square number 01 to 80, a small-square letter
// A to J without I, and optionally "/" with the region 1 to 4.
bool IsQraLocator(std::string_view text);
// The centre of the small square; nullopt when the text is not a QRA locator.
std::optional<Position> QraToPosition(std::string_view text);

// "longitude/latitude", each as degrees, degrees:minutes or degrees:minutes:seconds with an
// optional sign; at most 20 characters. nullopt for any other shape or a value off the globe.
std::optional<Position> CoordinatesToPosition(std::string_view text);

// "-0:7:39" gives -0.1275, "+51:30" gives 51.5. Each part is read as far as it is a number,
// so this never fails; an empty part counts 0.
double ParseAngle(std::string_view text);

// Arc cosine in degrees; arguments at or beyond +-1 give 0 and 180 instead of NaN.
double ArcCosDegrees(double x);

}  // namespace kestrel
