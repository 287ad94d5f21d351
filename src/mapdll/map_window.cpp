#include "mapdll/map_window.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace kestrel::map {
namespace {

constexpr double kMinZoom = 0.5;
constexpr double kMaxZoom = 40.0;

QPixmap Layer(QSize size, qreal ratio) {
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace

MapWindow::MapWindow(MapScene& scene, QWidget* owner)
    // No close button: the menu entry's tick is the program's record of the map, so the map
    // is closed there and nowhere else.
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowMinMaxButtonsHint),
      scene_(scene) {
    setWindowTitle(QStringLiteral("Europa-Karte"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setMinimumSize(240, 200);
    setToolTip(
        QStringLiteral("Mausrad: vergrößern/verkleinern, Ziehen: verschieben, "
                       "Doppelklick: ganz Europa"));
}

void MapWindow::SceneChanged() {
    stationsValid_ = false;
    update();
}

void MapWindow::BackgroundChanged() {
    backgroundValid_ = false;
    stationsValid_ = false;
    update();
}

Projection MapWindow::CurrentProjection() const {
    return Projection::Europe(QSizeF(size()), zoom_, centre_);
}

void MapWindow::ViewChanged() {
    BackgroundChanged();
}

void MapWindow::paintEvent(QPaintEvent*) {
    const Projection projection = CurrentProjection();
    const qreal ratio = devicePixelRatioF();
    if (!backgroundValid_ || background_.deviceIndependentSize() != QSizeF(size())) {
        background_ = Layer(size(), ratio);
        QPainter p(&background_);
        scene_.PaintBackground(p, projection);
        backgroundValid_ = true;
    }
    if (!stationsValid_ || stations_.deviceIndependentSize() != QSizeF(size())) {
        stations_ = Layer(size(), ratio);
        QPainter p(&stations_);
        scene_.PaintStations(p, projection);
        stationsValid_ = true;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, background_);
    painter.drawPixmap(0, 0, stations_);
    scene_.PaintOverlay(painter, projection, cursorText_);
}

void MapWindow::resizeEvent(QResizeEvent*) {
    ViewChanged();
}

void MapWindow::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0) {
        return;
    }
    // Zoom about the point under the mouse: it stays where it is on the screen.
    const QPointF at = event->position();
    const GeoPoint before = CurrentProjection().ToGeo(at);
    zoom_ = std::clamp(zoom_ * std::pow(1.25, steps), kMinZoom, kMaxZoom);
    const Projection scaled = Projection::Europe(QSizeF(size()), zoom_, centre_);
    const GeoPoint after = scaled.ToGeo(at);
    const GeoPoint centre = scaled.Centre();
    centre_ = GeoPoint{centre.lon + before.lon - after.lon, centre.lat + before.lat - after.lat};
    ViewChanged();
}

void MapWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragFrom_ = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
    }
}

void MapWindow::mouseMoveEvent(QMouseEvent* event) {
    const Projection projection = CurrentProjection();
    if (dragFrom_) {
        const QPoint now = event->position().toPoint();
        const QPoint delta = now - *dragFrom_;
        dragFrom_ = now;
        const GeoPoint centre = projection.Centre();
        centre_ = GeoPoint{
            centre.lon - delta.x() / projection.PixelsPerDegreeLon(),
            std::clamp(centre.lat + delta.y() / projection.PixelsPerDegreeLat(), -85.0, 85.0)};
        ViewChanged();
        return;
    }
    const GeoPoint p = projection.ToGeo(event->position());
    cursorText_ = std::abs(p.lat) < 90 && std::abs(p.lon) < 180
                      ? QString::fromStdString(PositionToLocator(p))
                      : QString();
    update();
}

void MapWindow::mouseReleaseEvent(QMouseEvent*) {
    dragFrom_.reset();
    unsetCursor();
}

void MapWindow::mouseDoubleClickEvent(QMouseEvent*) {
    zoom_ = 1.0;
    centre_.reset();
    ViewChanged();
}

void MapWindow::leaveEvent(QEvent*) {
    cursorText_.clear();
    update();
}

}  // namespace kestrel::map
