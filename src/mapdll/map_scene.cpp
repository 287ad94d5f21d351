#include "mapdll/map_scene.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainterPath>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/config/ini_file.h"
#include "core/geo/distance.h"
#include "core/geo/locator.h"

namespace kestrel::map {
namespace {

constexpr double kWest = -25.0;
constexpr double kEast = 45.0;
constexpr double kSouth = 34.0;
constexpr double kNorth = 72.0;
constexpr double kReferenceLatitude = 52.0;

// Below these sizes a grid line or label would only be noise.
constexpr double kMinSquarePixels = 6.0;
constexpr double kMinSquareLabelPixels = 38.0;
constexpr std::size_t kMaxSmoothLines = 1000;

const QColor kSea(0xE4, 0xEE, 0xF7);
const QColor kCoast(0x4A, 0x6F, 0x8E);
const QColor kFieldLine(0x7C, 0x86, 0x92);
const QColor kSquareLine(0xBC, 0xC7, 0xD2);
const QColor kFieldLabel(0x6E, 0x7F, 0x92, 150);
const QColor kSquareLabel(0x8C, 0x98, 0xA6);
const QColor kStation(0x1F, 0x5F, 0xBF);
const QColor kStationLine(0x1F, 0x5F, 0xBF, 90);
const QColor kStationLineOpaque(0x95, 0xB2, 0xDE);
const QColor kOwn(0xD0, 0x20, 0x20);
const QColor kLatest(0xF0, 0x8A, 0x00);

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::optional<GeoPoint> Locate(std::string_view text) {
    const auto p = LocationToPosition(text);
    if (!p) {
        return std::nullopt;
    }
    return GeoPoint{p->longitude, p->latitude};
}

void DrawLabel(QPainter& painter, QPointF at, const QString& text, const QColor& colour) {
    const QFontMetricsF metrics(painter.font());
    QRectF box = metrics.boundingRect(text);
    box.moveTopLeft(at + QPointF(8, -box.height() / 2));
    box.adjust(-3, -1, 3, 1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 215));
    painter.drawRoundedRect(box, 3, 3);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

MapFlags ReadMapFlags(const std::string& iniPath) {
    const IniFile ini(iniPath);
    MapFlags flags;
    flags.points = ini.ReadBool("Modes", "MapPoint", flags.points);
    flags.lines = ini.ReadBool("Modes", "MapLine", flags.lines);
    flags.locatorGrid = ini.ReadBool("Modes", "MapLocator", flags.locatorGrid);
    if (!flags.points && !flags.lines) {
        flags.points = true;  // a map that draws the contacts not at all helps nobody
    }
    return flags;
}

Projection::Projection(QSizeF size, GeoPoint centre, double pixelsPerDegree)
    : size_(size),
      centre_(centre),
      ppdLon_(pixelsPerDegree * std::cos(kReferenceLatitude * std::numbers::pi / 180.0)),
      ppdLat_(pixelsPerDegree) {}

QPointF Projection::ToScreen(GeoPoint p) const {
    return {size_.width() / 2 + (p.lon - centre_.lon) * ppdLon_,
            size_.height() / 2 - (p.lat - centre_.lat) * ppdLat_};
}

GeoPoint Projection::ToGeo(QPointF p) const {
    return {centre_.lon + (p.x() - size_.width() / 2) / ppdLon_,
            centre_.lat - (p.y() - size_.height() / 2) / ppdLat_};
}

Projection Projection::Europe(QSizeF size, double zoom, std::optional<GeoPoint> centre) {
    const double lonFactor = std::cos(kReferenceLatitude * std::numbers::pi / 180.0);
    const double fit =
        std::min(size.width() / ((kEast - kWest) * lonFactor), size.height() / (kNorth - kSouth));
    return {size, centre.value_or(GeoPoint{(kWest + kEast) / 2, (kSouth + kNorth) / 2}),
            std::max(fit, 0.01) * zoom};
}

std::string PositionToLocator(GeoPoint p) {
    const double lon = std::clamp(p.lon + 180.0, 0.0, 359.9999);
    const double lat = std::clamp(p.lat + 90.0, 0.0, 179.9999);
    std::string loc(6, ' ');
    loc[0] = static_cast<char>('A' + static_cast<int>(lon / 20));
    loc[1] = static_cast<char>('A' + static_cast<int>(lat / 10));
    loc[2] = static_cast<char>('0' + static_cast<int>(std::fmod(lon, 20) / 2));
    loc[3] = static_cast<char>('0' + static_cast<int>(std::fmod(lat, 10)));
    loc[4] = static_cast<char>('A' + static_cast<int>(std::fmod(lon, 2) * 12));
    loc[5] = static_cast<char>('A' + static_cast<int>(std::fmod(lat, 1) * 24));
    return loc;
}

bool MapScene::SetMyLocator(std::string_view text) {
    const std::string locator = Upper(text);
    const auto position = Locate(locator);
    if (!position) {
        return false;
    }
    myStation_ = Station{locator, *position, std::nullopt};
    return true;
}

bool MapScene::AddStation(std::string_view other, std::string_view home) {
    const std::string locator = Upper(other);
    const auto position = Locate(locator);
    if (!position) {
        return false;
    }
    const std::string homeText = Upper(home);
    const std::string key = locator + '|' + homeText;
    auto [it, added] = index_.try_emplace(key, stations_.size());
    if (added) {
        std::optional<GeoPoint> from = Locate(homeText);
        if (!from && myStation_) {
            from = myStation_->position;
        }
        stations_.push_back(Station{locator, *position, from});
    }
    latest_ = it->second;
    latestHome_ = homeText;
    return true;
}

void MapScene::PaintBackground(QPainter& painter, const Projection& projection) const {
    painter.fillRect(QRectF(QPointF(0, 0), projection.Size()), kSea);
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPen coastPen(kCoast, 1.1);
    painter.setPen(coastPen);
    std::vector<QPointF> points;
    for (const Coastline& line : coast_) {
        points.clear();
        for (const GeoPoint& p : line) {
            points.push_back(projection.ToScreen(p));
        }
        painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    }
    PaintGrid(painter, projection);
}

void MapScene::PaintGrid(QPainter& painter, const Projection& projection) const {
    const QRectF area(QPointF(0, 0), projection.Size());
    const GeoPoint topLeft = projection.ToGeo(area.topLeft());
    const GeoPoint bottomRight = projection.ToGeo(area.bottomRight());
    const double west = std::max(-180.0, topLeft.lon);
    const double east = std::min(180.0, bottomRight.lon);
    const double south = std::max(-90.0, bottomRight.lat);
    const double north = std::min(90.0, topLeft.lat);

    painter.setRenderHint(QPainter::Antialiasing, false);
    const double squareWidth = 2 * projection.PixelsPerDegreeLon();
    const bool squares = flags_.locatorGrid && squareWidth >= kMinSquarePixels;
    const auto verticals = [&](double step, const QPen& pen) {
        painter.setPen(pen);
        for (double lon = std::floor((west + 180) / step) * step - 180; lon <= east; lon += step) {
            const double x = projection.ToScreen({lon, 0}).x();
            painter.drawLine(QPointF(x, 0), QPointF(x, area.height()));
        }
    };
    const auto horizontals = [&](double step, const QPen& pen) {
        painter.setPen(pen);
        for (double lat = std::floor((south + 90) / step) * step - 90; lat <= north; lat += step) {
            const double y = projection.ToScreen({0, lat}).y();
            painter.drawLine(QPointF(0, y), QPointF(area.width(), y));
        }
    };
    if (squares) {
        verticals(2, QPen(kSquareLine, 0));
        horizontals(1, QPen(kSquareLine, 0));
    }
    verticals(20, QPen(kFieldLine, 1.2));
    horizontals(10, QPen(kFieldLine, 1.2));

    painter.setRenderHint(QPainter::Antialiasing, true);
    if (squares && squareWidth >= kMinSquareLabelPixels) {
        QFont small = painter.font();
        small.setPointSizeF(7.5);
        painter.setFont(small);
        painter.setPen(kSquareLabel);
        for (double lon = std::floor((west + 180) / 2) * 2 - 180; lon <= east; lon += 2) {
            for (double lat = std::floor(south + 90) - 90; lat <= north; lat += 1) {
                const QPointF corner = projection.ToScreen({lon, lat});
                painter.drawText(
                    corner + QPointF(3, -3),
                    QString::fromStdString(PositionToLocator({lon + 1, lat + 0.5})).left(4));
            }
        }
    }
    QFont big = painter.font();
    big.setBold(true);
    big.setPointSizeF(std::clamp(projection.PixelsPerDegreeLat() * 1.6, 10.0, 28.0));
    painter.setFont(big);
    painter.setPen(kFieldLabel);
    for (double lon = std::floor((west + 180) / 20) * 20 - 180; lon <= east; lon += 20) {
        for (double lat = std::floor((south + 90) / 10) * 10 - 90; lat <= north; lat += 10) {
            const QPointF a = projection.ToScreen({lon, lat + 10});
            const QPointF b = projection.ToScreen({lon + 20, lat});
            const QString name =
                QString::fromStdString(PositionToLocator({lon + 10, lat + 5})).left(2);
            painter.drawText(QRectF(a, b), Qt::AlignCenter, name);
        }
    }
}

void MapScene::PaintStations(QPainter& painter, const Projection& projection) const {
    // Smoothed, translucent lines cost about ten times as much as plain ones; past a thousand
    // lines they blur into a fan anyway, so a big log gets plain lines and stays quick.
    painter.setRenderHint(QPainter::Antialiasing, stations_.size() < kMaxSmoothLines);
    if (flags_.lines) {
        std::vector<QLineF> lines;
        lines.reserve(stations_.size());
        for (const Station& s : stations_) {
            if (s.home) {
                lines.emplace_back(projection.ToScreen(*s.home), projection.ToScreen(s.position));
            }
        }
        // Plain lines are drawn opaque in the colour the translucent one shows over the sea:
        // blending each pixel is what makes many lines slow.
        const bool smooth = stations_.size() < kMaxSmoothLines;
        painter.setPen(QPen(smooth ? kStationLine : kStationLineOpaque, smooth ? 1.0 : 0.0));
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    }
    // Every station gets its dot, also with lines: the end of a line is hard to see where
    // many lines meet.
    std::vector<QPointF> dots;
    dots.reserve(stations_.size());
    for (const Station& s : stations_) {
        dots.push_back(projection.ToScreen(s.position));
    }
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kStation, flags_.points ? 5.0 : 3.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawPoints(dots.data(), static_cast<int>(dots.size()));
}

void MapScene::PaintOverlay(QPainter& painter, const Projection& projection,
                            const QString& cursorText) const {
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font = painter.font();
    font.setPointSizeF(9);
    font.setBold(true);
    painter.setFont(font);
    if (latest_) {
        const Station& s = stations_[*latest_];
        const QPointF at = projection.ToScreen(s.position);
        if (s.home) {
            painter.setPen(QPen(kLatest, 2.0));
            painter.drawLine(projection.ToScreen(*s.home), at);
        }
        painter.setPen(QPen(kLatest, 2.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(at, 6, 6);
        QString label = QString::fromStdString(s.locator);
        const DistanceBearingResult d = DistanceAndBearing(latestHome_, s.locator);
        if (d.valid) {
            label += QStringLiteral("  %1 km").arg(std::lround(d.distanceKm));
        }
        DrawLabel(painter, at, label, QColor(0x80, 0x40, 0x00));
    }
    if (myStation_) {
        const QPointF at = projection.ToScreen(myStation_->position);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(kOwn);
        painter.drawEllipse(at, 5.5, 5.5);
        DrawLabel(painter, at, QString::fromStdString(myStation_->locator), kOwn);
    }

    QString status = QStringLiteral("Stationen: %1").arg(stations_.size());
    if (!cursorText.isEmpty()) {
        status += QStringLiteral("    Mauszeiger: ") + cursorText;
    }
    font.setBold(false);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    QRectF bar(0, projection.Size().height() - metrics.height() - 6, projection.Size().width(),
               metrics.height() + 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawRect(bar);
    painter.setPen(QColor(0x30, 0x30, 0x30));
    painter.drawText(bar.adjusted(6, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft, status);
}

}  // namespace kestrel::map
