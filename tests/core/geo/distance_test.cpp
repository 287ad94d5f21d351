#include "core/geo/distance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestrel {
namespace {

struct WorkedExample {
    std::string own;
    std::string other;
    std::string distance;
    std::string bearing;
};

TEST(DistanceAndBearingText, ReproducesTheWorkedExamples) {
    const std::vector<WorkedExample> cases = {
        {"JO40AA", "JN49AA", "  111", "180"},
        {"JN49AA", "JO40AA", "  111", "  0"},
        {"JO40AA", "JO50AA", "  143", " 89"},
        {"JO40AA", "JN39AA", "  182", "233"},
        {"IO91WM", "JO40AA", "  597", "103"},
        {"JO40AA", "EK74h", "   43", " 77"},
        {"JO40AA", "EK74h/2", "   43", " 77"},
        {"jo40aa", "jn49aa", "  111", "180"},
        // Coordinates of JO40AA's centre give the same answer as the locator.
        {"8.0416667/50.0208333", "JN49AA", "  111", "180"},
    };
    for (const auto& c : cases) {
        const DistanceBearingTexts t = DistanceAndBearingText(c.own, c.other, 0);
        EXPECT_EQ(t.distance, c.distance) << c.own << " -> " << c.other;
        EXPECT_EQ(t.bearing, c.bearing) << c.own << " -> " << c.other;
    }
}

TEST(DistanceAndBearingText, RoundsHalfUpAndWidensBeyondItsField) {
    // About 20004 km to the antipode: five digits fill the field exactly.
    const auto far = DistanceAndBearingText("0/0", "180/0", 0);
    EXPECT_EQ(far.distance, "20005");
    const auto decimals = DistanceAndBearingText("JO40AA", "JN49AA", 2);
    EXPECT_EQ(decimals.distance, "111.14");
    // Just west of north rounds up to 360, as the field has always shown it.
    const auto north = DistanceAndBearingText("0/0", "-0.0001/10", 0);
    EXPECT_EQ(north.bearing, "360");
}

TEST(DistanceAndBearingText, UnrecognisedTextsGiveEmptyFields) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "JO40AA"},       {"JO40AA", ""},      {"JO40AA", "JN49"},   {"JO40AA", "Hans"},
        {"JO40A9", "JO40AA"}, {"JO40AA", "EK74i"}, {"JO40AA", "+8/+95"}, {"JO40AA", "JO40AA "},
    };
    for (const auto& [own, other] : cases) {
        const DistanceBearingTexts t = DistanceAndBearingText(own, other, 0);
        EXPECT_EQ(t.distance, "") << own << " -> " << other;
        EXPECT_EQ(t.bearing, "") << own << " -> " << other;
        EXPECT_FALSE(DistanceAndBearing(own, other).valid);
    }
}

TEST(GreatCircle, DegenerateGeometryGivesDefinedNumbers) {
    struct Case {
        Position own;
        Position other;
        double distance;
        double bearing;
    };
    const double halfCircle = 180 * kKmPerDegree;
    const std::vector<Case> cases = {
        {{8.04, 50.02}, {8.04, 50.02}, 0, 0},        // the same place
        {{0, 90}, {8, 50}, 40 * kKmPerDegree, 180},  // from the north pole: south
        {{0, -90}, {8, 50}, 140 * kKmPerDegree, 0},  // from the south pole: north
        {{0, 90}, {123, 90}, 0, 0},                  // the pole to itself
        {{0, 90}, {0, -90}, halfCircle, 180},        // pole to pole
        {{0, 0}, {180, 0}, halfCircle, 0},           // antipodes on the equator
        {{10, 20}, {-170, -20}, halfCircle, 0},      // antipodes elsewhere
    };
    for (const auto& c : cases) {
        const DistanceBearing r = GreatCircle(c.own, c.other);
        EXPECT_NEAR(r.distanceKm, c.distance, 1e-3) << c.own.longitude << "/" << c.own.latitude;
        EXPECT_NEAR(r.bearingDegrees, c.bearing, 1e-6) << c.own.longitude << "/" << c.own.latitude;
    }
}

TEST(GreatCircle, NeverProducesNaNOverTheGlobe) {
    for (double lat1 = -90; lat1 <= 90; lat1 += 15) {
        for (double lat2 = -90; lat2 <= 90; lat2 += 15) {
            for (double dlon = -360; dlon <= 360; dlon += 45) {
                const DistanceBearing r = GreatCircle({0, lat1}, {dlon, lat2});
                ASSERT_TRUE(std::isfinite(r.distanceKm)) << lat1 << " " << lat2 << " " << dlon;
                ASSERT_TRUE(r.bearingDegrees >= 0 && r.bearingDegrees <= 360)
                    << lat1 << " " << lat2 << " " << dlon;
            }
        }
    }
}

TEST(DistanceAndBearingText, IdenticalOwnAndOtherGiveZero) {
    // The callers show "0" and "0" without computing; computed, it is right-aligned zero.
    const DistanceBearingTexts t = DistanceAndBearingText("JO40AA", "JO40AA", 0);
    EXPECT_EQ(t.distance, "    0");
    EXPECT_EQ(t.bearing, "  0");
}

}  // namespace
}  // namespace kestrel
