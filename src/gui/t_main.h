#pragma once
// The main window: renders the core's MainWindow model and forwards the operator's events.
// Before a handler the operator's edits are copied into the model, after it the model's
// state is shown again; nothing here decides anything about the log.

#include <QMainWindow>
#include <QTimer>
#include <memory>

#include "core/session/main_window.h"
#include "gui/gui_prompts.h"

namespace Ui {
class TMain;
}
class QLabel;

namespace kestrel::gui {

class TMain : public QMainWindow {
    Q_OBJECT
  public:
    TMain(const std::string& baseDir, const StationSettings& settings, const Clock& clock,
          MapPort& map);
    ~TMain() override;

    [[nodiscard]] MainWindow& Model() { return *model_; }
    [[nodiscard]] Ui::TMain& Form() { return *ui_; }

  signals:
    // The operator confirmed the exit question; the program ends with this code.
    void exitConfirmed(int code);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    // Runs a handler of the model between copying the edits in and showing the state.
    void Handle(const std::function<void()>& handler);
    void Pull();
    void Push();
    void Exit();
    bool KeyToModel(QObject* watched, QKeyEvent* key);
    // Lists, edit dialog, status and log selection (t_main_logs.cpp).
    void ConnectLogCommands();
    void LogBearbeiten1Click();
    void WorkLog1Click();
    void LastContestEdit1Click();
    void Loginfos1Click();
    void Logladen1Click();
    void Einstellungen1Click();

    std::unique_ptr<Ui::TMain> ui_;
    GuiPrompts prompts_;
    const Clock& logClock_;  // the edit dialog stamps master data with it
    std::unique_ptr<MainWindow> model_;
    std::array<QLabel*, 3> panels_{};
    QTimer clock_;
    bool activated_ = false;
};

}  // namespace kestrel::gui
