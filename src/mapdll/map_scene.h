#pragma once
// What the Europe map shows and how it draws it: the projection, the coastlines, the
// Maidenhead grid, the own station and every station handed over. Kept apart from the window
// so that the drawing can be measured and checked offscreen.

#include <QPainter>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "mapdll/coastlines.h"

namespace kestrel::map {

// The map flags from the settings file. The file's defaults are lines without the grid, but a
// map without any grid gives no orientation: without the grid flag it still shows the field
// lines, with it the squares as well.
struct MapFlags {
    bool points = false;
    bool lines = true;
    bool locatorGrid = false;
};

// Reads "MapPoint", "MapLine" and "MapLocator" under "Modes"; a missing file gives the
// defaults above.
MapFlags ReadMapFlags(const std::string& iniPath);

// Equirectangular with the longitudes shortened by the cosine of 52 degrees north, so that
// the middle of Europe keeps its shape and grid squares stay rectangles, as on the
// operator's paper maps.
class Projection {
  public:
    Projection(QSizeF size, GeoPoint centre, double pixelsPerDegree);

    [[nodiscard]] QPointF ToScreen(GeoPoint p) const;
    [[nodiscard]] GeoPoint ToGeo(QPointF p) const;
    [[nodiscard]] double PixelsPerDegreeLon() const { return ppdLon_; }
    [[nodiscard]] double PixelsPerDegreeLat() const { return ppdLat_; }
    [[nodiscard]] GeoPoint Centre() const { return centre_; }
    [[nodiscard]] QSizeF Size() const { return size_; }

    // The view of Europe from the Azores to the Urals, fitted into size.
    static Projection Europe(QSizeF size, double zoom = 1.0, std::optional<GeoPoint> centre = {});

  private:
    QSizeF size_;
    GeoPoint centre_;
    double ppdLon_;
    double ppdLat_;
};

// The six-character Maidenhead locator of a position (for the cursor read-out).
std::string PositionToLocator(GeoPoint p);

struct Station {
    std::string locator;
    GeoPoint position;
    std::optional<GeoPoint> home;  // where the line starts
};

class MapScene {
  public:
    void SetCoastlines(std::vector<Coastline> lines) { coast_ = std::move(lines); }
    void SetFlags(MapFlags flags) { flags_ = flags; }
    [[nodiscard]] MapFlags Flags() const { return flags_; }

    // False for a text that is no locator or coordinate text; the old own station stays.
    bool SetMyLocator(std::string_view text);
    // Each locator (with its home) is kept once, however often it is handed over; the last
    // one handed over is highlighted. False when the text is no locator.
    bool AddStation(std::string_view other, std::string_view home);

    [[nodiscard]] std::size_t StationCount() const { return stations_.size(); }

    // Sea, coastlines, grid and labels: everything that only changes with the view.
    void PaintBackground(QPainter& painter, const Projection& projection) const;
    void PaintStations(QPainter& painter, const Projection& projection) const;
    // Own station, the latest station and the read-out line.
    void PaintOverlay(QPainter& painter, const Projection& projection,
                      const QString& cursorText) const;

  private:
    void PaintGrid(QPainter& painter, const Projection& projection) const;

    std::vector<Coastline> coast_;
    MapFlags flags_;
    std::optional<Station> myStation_;
    std::vector<Station> stations_;
    std::unordered_map<std::string, std::size_t> index_;
    std::optional<std::size_t> latest_;
    std::string latestHome_;
};

}  // namespace kestrel::map
