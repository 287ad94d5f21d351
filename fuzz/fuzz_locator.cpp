// Locator and coordinate texts: own and other location separated by a NUL byte.

#include <cmath>
#include <cstdlib>

#include "core/geo/distance.h"
#include "core/geo/locator.h"
#include "fuzz_support.h"

namespace {

void CheckOnTheGlobe(const std::optional<kestrel::Position>& p) {
    if (p && !(std::abs(p->longitude) <= 180.0 && std::abs(p->latitude) <= 90.0)) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kestrel;
    std::string_view rest = fuzz::AsView(data, size);
    const std::string_view own = fuzz::NextPart(rest);
    const std::string_view other = rest;
    for (const std::string_view text : {own, other}) {
        CheckOnTheGlobe(MaidenheadToPosition(text));
        CheckOnTheGlobe(QraToPosition(text));
        CheckOnTheGlobe(CoordinatesToPosition(text));
        CheckOnTheGlobe(LocationToPosition(text));
        (void)IsMaidenheadLocator(text);
        (void)IsQraLocator(text);
        (void)ParseAngle(text);
    }
    const DistanceBearingResult r = DistanceAndBearing(own, other);
    if (r.valid && !(std::isfinite(r.distanceKm) && r.distanceKm >= 0 && r.distanceKm < 20100 &&
                     std::isfinite(r.bearingDegrees))) {
        std::abort();
    }
    return 0;
}
