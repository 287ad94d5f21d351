#pragma once
// The coastlines of Europe, cut at build time from the GSHHG low-resolution data into
// "Map.coast" beside the library (scripts/make-coastlines describes the layout).

#include <string>
#include <vector>

namespace kestrel::map {

struct GeoPoint {
    double lon = 0;
    double lat = 0;
};

using Coastline = std::vector<GeoPoint>;

// Empty when the file is missing or damaged: the map then shows the grid alone rather than
// a coast made of garbage.
std::vector<Coastline> LoadCoastlines(const std::string& path);
std::vector<Coastline> ParseCoastlines(const std::string& bytes);

}  // namespace kestrel::map
