#pragma once
// The map settings: how the map draws a contact and whether it shows the locator grid.

#include <QDialog>
#include <memory>
#include <string>

#include "core/config/station_settings.h"

namespace Ui {
class TKartenEinstellungen;
}

namespace kestrel::gui {

class TKartenEinstellungen : public QDialog {
    Q_OBJECT
  public:
    TKartenEinstellungen(QWidget* parent, StationSettings& settings, std::string settingsPath);
    ~TKartenEinstellungen() override;

    [[nodiscard]] Ui::TKartenEinstellungen& Form() { return *ui_; }

  private:
    void Button1Click();

    std::unique_ptr<Ui::TKartenEinstellungen> ui_;
    StationSettings& settings_;
    std::string settingsPath_;
};

}  // namespace kestrel::gui
