#pragma once
// The map's own window. It draws from two cached layers (background, stations), so the mouse
// read-out and a new station repaint only what changed, also with thousands of stations.

#include <QPixmap>
#include <QPoint>
#include <QWidget>
#include <optional>

#include "mapdll/map_scene.h"

namespace kestrel::map {

class MapWindow final : public QWidget {
  public:
    MapWindow(MapScene& scene, QWidget* owner);

    // After SetMyLocatorMap / SetOtherLocatorMap or new flags.
    void SceneChanged();
    void BackgroundChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    [[nodiscard]] Projection CurrentProjection() const;
    void ViewChanged();

    MapScene& scene_;
    double zoom_ = 1.0;
    std::optional<GeoPoint> centre_;  // nothing: the middle of Europe
    std::optional<QPoint> dragFrom_;
    QString cursorText_;
    QPixmap background_;
    QPixmap stations_;
    bool backgroundValid_ = false;
    bool stationsValid_ = false;
};

}  // namespace kestrel::map
