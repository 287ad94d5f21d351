#include "core/geo/locator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestrel {
namespace {

constexpr double kTolerance = 1e-6;

struct PositionCase {
    std::string text;
    double longitude;
    double latitude;
};

void ExpectPosition(const std::optional<Position>& p, const PositionCase& c) {
    ASSERT_TRUE(p.has_value()) << c.text;
    EXPECT_NEAR(p->longitude, c.longitude, kTolerance) << c.text;
    EXPECT_NEAR(p->latitude, c.latitude, kTolerance) << c.text;
}

TEST(Maidenhead, ConvertsToTheSubSquareCentreInEitherCase) {
    const std::vector<PositionCase> cases = {
        {"JO40AA", 8.0416667, 50.0208333},         {"jo40aa", 8.0416667, 50.0208333},
        {"Jo40aA", 8.0416667, 50.0208333},         {"AA00AA", -180 + 1 / 24.0, -90 + 1 / 48.0},
        {"RR99XX", 180 - 1 / 24.0, 90 - 1 / 48.0},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(IsMaidenheadLocator(c.text)) << c.text;
        ExpectPosition(MaidenheadToPosition(c.text), c);
    }
}

TEST(Maidenhead, RefusesWrongLengthOrCharacterForItsPosition) {
    for (const std::string& text : std::vector<std::string>{
             "JO40AA/", "JO40A9", "JO40A", "", "SO40AA", "JS40AA", "JOA0AA", "JO4AAA", "JO40YA",
             "JO40AY", "JO40A ", std::string("JO40A\0", 6), "JÖ40AA"}) {
        EXPECT_FALSE(IsMaidenheadLocator(text)) << text;
        EXPECT_FALSE(MaidenheadToPosition(text).has_value()) << text;
    }
}

TEST(Qra, ConvertsWithRegionAndSmallSquareTables) {
    const std::vector<PositionCase> cases = {
        {"EK74h", 8.6333333, 50.1041667},
        {"EK74h/2", 8.6333333, 50.1041667},
        {"ek74H", 8.6333333, 50.1041667},
        {"EK70a", 9.9, 50.2291667},  // the last column of a row
        // The other regions only move the base: -52 degrees of longitude, 26 of latitude.
        {"EK74h/1", 8.6333333 - 52, 50.1041667},
        {"EK74h/3", 8.6333333 - 52, 50.1041667 - 26},
        {"EK74h/4", 8.6333333, 50.1041667 - 26},
        // Square 01 is the north-west corner; J is the middle cell of the nine.
        {"AA01j", 0.1, 40 + 1 - 3 / 48.0},
        // Every small-square letter: offsets from the square's west and north edges.
        {"AA01a", 3 / 30.0, 41 - 1 / 48.0},
        {"AA01b", 5 / 30.0, 41 - 1 / 48.0},
        {"AA01c", 5 / 30.0, 41 - 3 / 48.0},
        {"AA01d", 5 / 30.0, 41 - 5 / 48.0},
        {"AA01e", 3 / 30.0, 41 - 5 / 48.0},
        {"AA01f", 1 / 30.0, 41 - 5 / 48.0},
        {"AA01g", 1 / 30.0, 41 - 3 / 48.0},
        {"AA01h", 1 / 30.0, 41 - 1 / 48.0},
        {"AA80h", 1.8 + 1 / 30.0, 40.125 - 1 / 48.0},  // south-east square
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(IsQraLocator(c.text)) << c.text;
        ExpectPosition(QraToPosition(c.text), c);
    }
}

TEST(Qra, RefusesOutOfRangeSquaresLettersAndRegions) {
    for (const std::string text :
         {"EK00a", "EK81a", "EK89a", "EK74i", "EK74I", "EK74k", "EK74h/5", "EK74h/0", "EK74h-2",
          "EK74h/", "EK74", "EK74hh", "E174h", "EK94h", "", "EK74h/22"}) {
        EXPECT_FALSE(IsQraLocator(text)) << text;
        EXPECT_FALSE(QraToPosition(text).has_value()) << text;
    }
}

TEST(Coordinates, AcceptsTheNineShapesSignedOrNot) {
    const std::vector<PositionCase> cases = {
        {"+8:30/+50:06", 8.5, 50.1},
        {"8.5/50.1", 8.5, 50.1},
        {"-0:7:39/+51:30", -0.1275, 51.5},
        {"+8:30:36/50", 8.51, 50},
        {"8/-33:52:12", 8, -(33 + 52 / 60.0 + 12 / 3600.0)},
        {"-180/-90", -180, -90},
        {"180/90", 180, 90},
        {"8.5:30/50", 9, 50},  // a number with dots is one number
    };
    for (const auto& c : cases) {
        ExpectPosition(CoordinatesToPosition(c.text), c);
    }
}

TEST(Coordinates, RefusesOtherShapesAndPositionsOffTheGlobe) {
    for (const std::string text :
         {"8:30:15:00/50", "+8/+95", "+181/0", "8/50/3", "8", "/50", "8/", "N50/E8", "8 /50",
          "+-8/50", "8-5/50", "+./+.", "", "1234567890/123456789", "+8:30/+50:06:00:00"}) {
        EXPECT_FALSE(CoordinatesToPosition(text).has_value()) << text;
    }
    const std::string twenty = "+8:30:00/+50:06:00.0";
    ASSERT_EQ(twenty.size(), 20u);
    EXPECT_TRUE(CoordinatesToPosition(twenty).has_value());
    EXPECT_FALSE(CoordinatesToPosition(twenty + "0").has_value());
}

TEST(ParseAngle, ReadsDegreesMinutesSecondsWithTheLeadingSign) {
    const std::vector<std::pair<std::string, double>> cases = {
        {"-0:7:39", -0.1275},
        {"+51:30", 51.5},
        {"12.5", 12.5},
        {"", 0},
        {"-", 0},
        {"30:", 30},
        {"1:2:3:4", 1 + 2 / 60.0 + 3 / 3600.0},
        {"12.5x", 12.5},
        {"-10:30", -10.5},
        {"7..5", 7},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_NEAR(ParseAngle(text), expected, 1e-12) << text;
    }
}

TEST(ArcCosDegrees, StaysWithinZeroTo180AndNeverNaN) {
    EXPECT_EQ(ArcCosDegrees(1), 0);
    EXPECT_EQ(ArcCosDegrees(1.0000001), 0);
    EXPECT_EQ(ArcCosDegrees(-1), 180);
    EXPECT_EQ(ArcCosDegrees(-5), 180);
    EXPECT_NEAR(ArcCosDegrees(0), 90, 1e-12);
    EXPECT_NEAR(ArcCosDegrees(0.5), 60, 1e-9);
    EXPECT_NEAR(ArcCosDegrees(-0.5), 120, 1e-9);
    EXPECT_EQ(ArcCosDegrees(std::nan("")), 0);
    for (double x = -1; x <= 1; x += 1e-3) {
        const double a = ArcCosDegrees(x);
        EXPECT_TRUE(a >= 0 && a <= 180) << x;
    }
}

}  // namespace
}  // namespace kestrel
