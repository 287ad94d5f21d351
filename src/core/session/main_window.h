#pragma once
// The main window TMain as a presentation model: exactly the state its controls show, the
// logging state shared by saving and the call lookup, and every handler the window runs.
// The Qt window copies the operator's edits in before a handler and shows the state after it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/common/clock.h"
#include "core/common/keys.h"
#include "core/config/station_settings.h"
#include "core/ports/map_port.h"
#include "core/ports/prompts.h"
#include "core/store/records.h"

namespace kestrel {

class ContestPort;
class StationPort;
struct CallSuggestion;

inline constexpr const char* kApplicationTitle = "Kestrel UKW-Logbuch";
inline constexpr const char* kMainCaption = "Windows Kestrel UKW-Logbuch v0.5.0 Beta";

// The controls a handler can send the keyboard focus to.
enum class Control { None, Eingabe, Call };

// A list of texts with one selected position (-1: none), as a drop-down list shows it.
struct ListBox {
    std::vector<std::string> items;
    int selected = -1;

    [[nodiscard]] std::string Text() const;
    [[nodiscard]] bool Contains(const std::string& text) const;
    void Add(std::string text) { items.push_back(std::move(text)); }
    void SelectLast() { selected = static_cast<int>(items.size()) - 1; }
    void Clear() {
        items.clear();
        selected = -1;
    }
};

// LocatorBox is a plain field until the call lookup offers earlier locators; then it is a
// drop-down list whose text can still be typed.
struct LocatorBoxState {
    std::string text;
    std::vector<std::string> items;
    bool dropDown = false;
};

struct MainWindowView {
    std::string caption = "Kestrel";
    std::string myCallLabel;
    std::string myLocatorLabel;
    bool pButton1 = false;  // "/p"
    bool mButton1 = false;  // "/m"
    std::string qso;        // next QSO number beside "Total QSO Nr:"
    ListBox stammSatzC;     // variant numbers
    ListBox sc;             // master record numbers, parallel to stammSatzC, never shown
    std::string datum;
    std::string label17;  // UTC clock "hh:mm:ss"
    std::string zeit;
    std::string call;
    std::string rstG = "59";
    std::string rstE;
    LocatorBoxState locatorBox;
    std::string qrb;
    std::string winkel;
    ListBox modeBox;
    ListBox qrgBox;
    std::string dok;
    std::string name;
    std::string qth;
    bool qslAn = false;
    bool qslAb = false;
    bool yl = false;
    std::string dxccLabel;
    std::string ovLabel;
    std::string allLabel1;
    std::string allLabel2;
    std::string eingabe;
    std::array<std::string, 3> panels;  // status bar panels 0, 1, 2
    bool euKarteVisible = true;         // "&Europa-Karte"
    bool workLogEnabled = false;        // "&WorkLog" (F10)
    Control focus = Control::Eingabe;   // where the keyboard focus goes after a handler
};

// The logging state that saving, the call lookup and the list windows share.
struct LoggingState {
    QsoRecord currentQso{};
    MasterRecord currentMaster{};
    std::int32_t nextQsoNumber = 1;
    std::int32_t masterRecordNumber = 0;
    std::uint8_t masterVariant = 1;
    bool newMasterFlag = false;
    bool changeMasterFlag = false;
    // 1-based QSO numbers of the last lookup's matches, in log order; holds every match, so
    // foundList.size() is the count shown as "QSOs: ".
    std::vector<std::int32_t> foundList;
    bool foundAny = false;
    std::int32_t editIndex = 0;

    [[nodiscard]] std::int32_t FoundCount() const {
        return static_cast<std::int32_t>(foundList.size());
    }
};

struct InfoState {
    std::string text;
    bool mark = false;
};

// What DecideMasterData returns.
enum MasterDataResult : std::uint8_t {
    kMasterUnchanged = 0,
    kMasterNew = 1,
    kMasterChange = 2,
    kMasterCancel = 3,
};

class MainWindow {
  public:
    MainWindow(std::string baseDir, StationSettings settings, const Clock& clock, Prompts& prompts,
               MapPort& map);

    // --- start-up, activation, clock, exit
    // The start-up steps after the service library and the settings are in place: labels of
    // the own station, band and mode lists, the log summary, the band preset.
    void StartUp();
    void FillBandAndModeLists();
    void ActivateMainWindow();
    void ClearEntryFields();
    void ClockTick();
    // The exit question; true when the operator confirmed and the program is to end.
    bool RequestExit();

    // --- input line
    // Returns the character the field is to receive: "+" becomes "/", Enter is consumed (0).
    char EingabeKeyPress(char key);

    // --- call lookup
    void CallEntered();
    bool SearchLogForCall();
    // Runs before the key changes the text of Call.
    void CallKeyPress(char key);
    // A new selection in StammSatzC (or SC) at position.
    void StammSatzCChange(int position);

    // --- saving
    void CreateLog();
    std::uint8_t DecideMasterData();
    [[nodiscard]] MasterRecord BuildMasterRecord(std::uint8_t variant) const;
    [[nodiscard]] QsoRecord BuildQsoRecord(std::uint16_t masterIndex,
                                           std::uint8_t masterVariant) const;
    // The display after a save: the QSO got recordNumber; the log held countBefore QSOs
    // just before it (more than this window saved when another station logged meanwhile).
    void SaveQso(const MasterRecord& master, const QsoRecord& q, std::uint16_t recordNumber,
                 std::int32_t countBefore);

    // --- entry field handlers
    void ModeBoxChange(int position);
    void LocatorKeyPress(char key);
    void DokKeyPress(char key);
    void AllKeyPress(char key);
    void QSL_ANClick();
    void QRGboxChange(int position);
    void MyCallLabelClick();
    void MyLocatorLabelClick();

    // --- summary display
    void RefreshLogSummary();
    // A QSO another part of the program saved (a contact from WSJT-X) at recordNumber (from 0)
    // into a log of countBefore QSOs: the summary lines move on and the next QSO number follows
    // the log, as after F12; the entry fields stay as the operator left them.
    void ShowQsoSavedBeside(const QsoRecord& qso, std::int32_t recordNumber,
                            std::int32_t countBefore);
    void FillEntryFromPreviousQso(const QsoRecord& record);

    // --- log selection (log_switch.cpp)
    // "L&og laden" after the file-open dialog: the log named by the chosen QSO file.
    void Logladen1Click(const std::string& chosenFile);
    // "&Neues Log" and "&Allgemein": runDialog shows the settings dialog modally on these
    // settings and the settings file's path; the band list, the own locator and the log then
    // follow what it left.
    // "&Karten": runDialog shows the map settings dialog on the station settings, which it
    // writes to the settings file when accepted.
    void Karten1Click(const std::function<void(StationSettings&, const std::string&)>& runDialog);
    void Einstellungen1Click(
        const std::function<void(StationSettings&, const std::string&)>& runDialog);

    // --- reference look-ups into the labels
    void LookupDxcc();
    void LookupDok();

    [[nodiscard]] const std::string& BaseDir() const { return baseDir_; }
    [[nodiscard]] const LogPaths& Paths() const { return paths_; }
    [[nodiscard]] const StationSettings& Settings() const { return settings_; }
    [[nodiscard]] const std::string& HomeLocatorText() const { return homeLocator_; }

    MainWindowView view;
    LoggingState state;
    std::string remarkText;  // RemarkText
    InfoState tInfos;
    // The additions around the log (duplicate warning, call history); none unless switched on.
    StationPort* station = nullptr;
    // Contest mode (numbers sent and received, the band's score); none unless switched on.
    ContestPort* contest = nullptr;

  private:
    // A switch to another log: paths, lookup results and summary of the new log.
    void SwitchLog();
    // What every opening of a log does before showing it: roll back a change left unfinished,
    // check the ends of the files and offer to mend what the files determine.
    void OpenLog();
    void StartNewContact(const std::string& call);
    void SetLocatorDistance(const std::string& locator);
    // What the call history asks of the fields after a lookup.
    void ApplySuggestion(const CallSuggestion& suggestion);
    void PushSummaryLine(const std::string& line);
    [[nodiscard]] std::string CurrentTimeText() const;
    [[nodiscard]] std::string CurrentDateText() const;

    std::string baseDir_;
    StationSettings settings_;
    std::string homeLocator_;
    LogPaths paths_;
    const Clock& clock_;
    Prompts& prompts_;
    MapPort& map_;
    // The StammSatzC/SC pair the lookup added for a call not (yet) in the log; dropped again
    // when a later key finds the call, so it cannot shadow the call's real variant 1.
    bool provisionalMasterItem_ = false;
    // What opening the log at start-up had to say; the first activation clears the status bar
    // and shows it again.
    std::string openingMessage_;
};

}  // namespace kestrel
