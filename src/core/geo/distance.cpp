#include "core/geo/distance.h"

#include <cmath>
#include <cstdio>
#include <numbers>
#include <optional>

namespace kestrel {
namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180;
// Below this, a sine or cosine is taken as zero: the formula for the bearing would divide by
// it. 1e-12 of a degree of arc is far below a millimetre.
constexpr double kNearZero = 1e-12;

double SinDeg(double degrees) {
    return std::sin(degrees * kRadiansPerDegree);
}
double CosDeg(double degrees) {
    return std::cos(degrees * kRadiansPerDegree);
}

}  // namespace

std::optional<Position> LocationToPosition(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const char first = text.front();
    if (first == '+' || first == '-' || (first >= '0' && first <= '9')) {
        return CoordinatesToPosition(text);
    }
    if (text.size() == 5 || text.size() == 7) {
        return QraToPosition(text);
    }
    if (text.size() == 6) {
        return MaidenheadToPosition(text);
    }
    return std::nullopt;
}

namespace {

std::string RightAligned(double value, int decimals, int width) {
    const int size = std::snprintf(nullptr, 0, "%*.*f", width, decimals, value);
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), "%*.*f", width, decimals, value);
    text.resize(static_cast<std::size_t>(size));
    return text;
}

// Half away from zero, as an operator reads 543.5 km, not the banker's rounding of printf.
double RoundTo(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return std::isfinite(rounded) ? rounded : value;
}

}  // namespace

DistanceBearing GreatCircle(Position own, Position other) {
    const double phi1 = own.latitude;
    const double phi2 = other.latitude;
    const double deltaLambda = other.longitude - own.longitude;
    const double d = ArcCosDegrees(SinDeg(phi1) * SinDeg(phi2) +
                                   CosDeg(phi1) * CosDeg(phi2) * CosDeg(deltaLambda));
    DistanceBearing result;
    result.distanceKm = d * kKmPerDegree;
    const double cosPhi1 = CosDeg(phi1);
    const double sinD = SinDeg(d);
    if (!std::isfinite(result.distanceKm)) {
        return {};
    }
    if (sinD < kNearZero && d < 90) {
        // The same place: no direction at all; the fields show 0.
        return result;
    }
    if (std::abs(cosPhi1) < kNearZero) {
        // From a pole every way leads along a meridian: south from the north pole, north
        // from the south pole.
        result.bearingDegrees = phi1 > 0 ? 180 : 0;
        return result;
    }
    if (std::abs(sinD) < kNearZero) {
        // The antipode, reached equally well in every direction: call it north.
        return result;
    }
    const double a = ArcCosDegrees((SinDeg(phi2) - SinDeg(phi1) * CosDeg(d)) / (cosPhi1 * sinD));
    result.bearingDegrees = SinDeg(deltaLambda) >= 0 ? a : 360 - a;
    return result;
}

DistanceBearingResult DistanceAndBearing(std::string_view own, std::string_view other) {
    const std::optional<Position> ownPosition = LocationToPosition(own);
    if (!ownPosition) {
        return {};
    }
    const std::optional<Position> otherPosition = LocationToPosition(other);
    if (!otherPosition) {
        return {};
    }
    const DistanceBearing db = GreatCircle(*ownPosition, *otherPosition);
    return {true, db.distanceKm, db.bearingDegrees};
}

DistanceBearingTexts DistanceAndBearingText(std::string_view own, std::string_view other,
                                            std::uint8_t decimals) {
    const DistanceBearingResult r = DistanceAndBearing(own, other);
    if (!r.valid || !std::isfinite(r.distanceKm) || !std::isfinite(r.bearingDegrees)) {
        return {};
    }
    const int places = decimals;
    return {RightAligned(RoundTo(r.distanceKm, places), places, 5),
            RightAligned(std::round(r.bearingDegrees), 0, 3)};
}

}  // namespace kestrel
