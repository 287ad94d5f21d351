#pragma once
// The about box: product, edition and version. Shown without being modal, any number at once;
// each box is discarded when it closes.

#include <QDialog>
#include <memory>

namespace Ui {
class TAboutBox;
}

namespace kestrel::gui {

class TAboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit TAboutBox(QWidget* owner);
    ~TAboutBox() override;

    [[nodiscard]] Ui::TAboutBox& Form() { return *ui_; }

  private:
    std::unique_ptr<Ui::TAboutBox> ui_;
};

}  // namespace kestrel::gui
