#pragma once
// The QSO edit dialog: binds its form to the core's LogEditScreen model.

#include <QDialog>
#include <memory>

#include "core/logview/log_edit_screen.h"
#include "gui/gui_prompts.h"

namespace Ui {
class TLogEditScreen;
}

namespace kestrel::gui {

class TLogEditScreen : public QDialog {
    Q_OBJECT
  public:
    TLogEditScreen(QWidget* parent, EditTarget target, const StationSettings& settings,
                   const Clock& clock);
    ~TLogEditScreen() override;

    [[nodiscard]] Ui::TLogEditScreen& Form() { return *ui_; }
    [[nodiscard]] const LogEditScreen& Model() const { return model_; }

    // Escape and the close box end the dialog like "&Abbrechen".
    void reject() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Pull();
    void Push();

    std::unique_ptr<Ui::TLogEditScreen> ui_;
    GuiPrompts prompts_;
    LogEditScreen model_;
};

}  // namespace kestrel::gui
