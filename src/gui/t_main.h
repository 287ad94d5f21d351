#pragma once
// The main window: renders the core's MainWindow model and forwards the operator's events.
// Before a handler the operator's edits are copied into the model, after it the model's
// state is shown again; nothing here decides anything about the log.

#include <QMainWindow>
#include <QTimer>
#include <memory>
#include <vector>

#include "core/extras/help_and_add_ons.h"
#include "core/session/main_window.h"
#include "gui/gui_prompts.h"
#include "gui/qt_desktop.h"

namespace Ui {
class TMain;
}
class QLabel;

namespace kestrel {
class ContestDesk;
class MapBinding;
}

namespace kestrel::gui {

class StationPanel;

class TMain : public QMainWindow {
    Q_OBJECT
  public:
    TMain(const std::string& baseDir, const StationSettings& settings, const Clock& clock,
          MapPort& map);
    ~TMain() override;

    [[nodiscard]] MainWindow& Model() { return *model_; }
    [[nodiscard]] Ui::TMain& Form() { return *ui_; }
    [[nodiscard]] ContestDesk& Contest() { return *contest_; }

    // The map library behind "&Europa-Karte" (the same object the model knows as its MapPort)
    // and the desktop's open and start actions; tests put recording ones in place.
    void BindMap(MapBinding& map);
    void SetDesktop(DesktopPort& desktop);

  signals:
    // The operator confirmed the exit question; the program ends with this code.
    void exitConfirmed(int code);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

  private:
    // Runs a handler of the model between copying the edits in and showing the state.
    void Handle(const std::function<void()>& handler);
    void Pull();
    void Push();
    void Exit();
    // windowClosed: the help window or an about box, which had the keyboard, just closed.
    void ReclaimFocus(bool windowClosed = false);
    void FitLayoutToFonts();
    // The parts of building the window, in the order the constructor runs them. The fonts are
    // set before the form is built and returned as the base of the fields' own.
    QFont UseMainWindowFonts();
    void SetFieldFonts(const QFont& base);
    void BuildInfoBar();
    void ConnectMenus();
    void ConnectFields();
    // Coming back from an about box runs the model's activation.
    void WatchActivation();
    bool KeyToModel(QObject* watched, QKeyEvent* key);
    // Lists, edit dialog, status and log selection (t_main_logs.cpp).
    void ConnectLogCommands();
    void LogBearbeiten1Click();
    void WorkLog1Click();
    void LastContestEdit1Click();
    void Loginfos1Click();
    void Logladen1Click();
    void Einstellungen1Click();
    // Map, help, add-ons and about box (t_main_extras.cpp).
    void ConnectExtras();
    void ShowAddOnMenus();
    void EUKarte1Click();
    void Karten1Click();
    void InfoBoxClick();
    void ShowHelp();

    std::unique_ptr<Ui::TMain> ui_;
    GuiPrompts prompts_;
    const Clock& logClock_;  // the edit dialog stamps master data with it
    std::unique_ptr<MainWindow> model_;
    std::array<QLabel*, 3> panels_{};
    QTimer clock_;
    std::vector<QWidget*> tabChain_;  // the entry fields in the order Tab visits them
    bool activated_ = false;
    bool aboutBoxWasActive_ = false;  // an about box had the focus since the last activation
    MapBinding* mapBinding_ = nullptr;
    QtDesktop qtDesktop_;
    DesktopPort* desktop_ = nullptr;
    StationPanel* station_ = nullptr;  // owned by the window as a child object
    // Contest mode; the model calls it while it lives.
    std::unique_ptr<ContestDesk> contest_;
};

}  // namespace kestrel::gui
