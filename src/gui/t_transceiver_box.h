#pragma once
// "Transceiver und Rotor": Hamlib model, device or host:port and poll interval of each; the
// accepted settings go into the [Rig] and [Rotator] sections of the settings file.

#include <QDialog>
#include <memory>
#include <string>

#include "core/station/device_settings.h"

namespace Ui {
class TTransceiverBox;
}

namespace kestrel::gui {

class TTransceiverBox : public QDialog {
    Q_OBJECT
  public:
    TTransceiverBox(QWidget* owner, std::string baseDir);
    ~TTransceiverBox() override;

    [[nodiscard]] Ui::TTransceiverBox& Form() { return *ui_; }

  private:
    void UebernehmenClick();

    std::unique_ptr<Ui::TTransceiverBox> ui_;
    std::string baseDir_;
};

}  // namespace kestrel::gui
