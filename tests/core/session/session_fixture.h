#pragma once
// A main window model on a temporary base directory with small reference databases, a fixed
// clock and scripted dialog answers.

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/common/clock.h"
#include "core/common/datetime.h"
#include "core/common/text.h"
#include "core/session/main_window.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "support/shifted_clock.h"
#include "support/temp_dir.h"

namespace kestrel::test {

class ScriptedPrompts final : public Prompts {
  public:
    MasterDecision AskMasterData() override {
        ++masterQuestions;
        const MasterDecision d =
            masterAnswers.empty() ? MasterDecision::Cancel : masterAnswers.front();
        if (!masterAnswers.empty()) {
            masterAnswers.pop_front();
        }
        return d;
    }
    FieldChoice AskFieldChoice() override {
        ++fieldQuestions;
        return fieldChoice;
    }
    bool AskOwnLocator(std::string& locator) override {
        ++locatorQuestions;
        if (ownLocatorAnswer.empty()) {
            return false;
        }
        locator = ownLocatorAnswer;
        return true;
    }
    bool ConfirmExit() override { return exitAnswer; }
    bool OfferRepair(const std::string& findings) override {
        repairOffers.push_back(findings);
        return repairAnswer;
    }
    bool ConfirmDuplicate(const std::string& earlierLine) override {
        duplicateLines.push_back(earlierLine);
        return duplicateAnswer;
    }

    std::deque<MasterDecision> masterAnswers;
    FieldChoice fieldChoice = FieldChoice::None;
    std::string ownLocatorAnswer;
    bool exitAnswer = false;
    bool repairAnswer = false;
    std::vector<std::string> repairOffers;
    bool duplicateAnswer = false;
    std::vector<std::string> duplicateLines;  // every duplicate question, in order
    int masterQuestions = 0;
    int fieldQuestions = 0;
    int locatorQuestions = 0;
};

// One line of the DXCC database: country in columns 1 to 26, prefix from column 34.
inline std::string DxccLine(const std::string& country, const std::string& prefix) {
    return PadRight(PadRight(country, ' ', 26), ' ', 33) + prefix + "\r\n";
}

// One line of the DOK database: the DOK at the start, the club in columns 30 to 59.
inline std::string DokLine(const std::string& dok, const std::string& club) {
    return PadRight(dok, ' ', 29) + club + "\n";
}

class SessionTest : public ::testing::Test {
  protected:
    SessionTest() {
        std::filesystem::create_directory(dir.Path() / "DatenBanken");
        WriteBytes(dir.Path() / "DatenBanken" / "Kestrel.dxcc",
                   DxccLine("Deutschland", "DL") + DxccLine("Testland", "Q1"));
        WriteBytes(dir.Path() / "DatenBanken" / "Kestrel.dok",
                   DokLine("B01", "Ostseeklub") + DokLine("B11", "Havelland"));
        settings.myCall = "DL1TST";
        settings.myLocator = "JO62QM";
        settings.utc = 0;
    }

    MainWindow& Start() {
        window = std::make_unique<MainWindow>(dir.Base(), settings, clock, prompts, map);
        window->StartUp();
        window->ActivateMainWindow();
        return *window;
    }

    // Types an entry into the input line and presses Enter.
    void Enter(const std::string& entry) {
        window->view.eingabe = entry;
        window->EingabeKeyPress(kEnterKey);
    }

    [[nodiscard]] LogPaths Paths() const { return window->Paths(); }

    [[nodiscard]] QsoRecord SavedQso(std::uint16_t index) const {
        QsoRecord q{};
        ReadQso(window->Paths(), index, q);
        return q;
    }

    [[nodiscard]] MasterRecord SavedMaster(std::uint16_t index) const {
        MasterRecord m{};
        ReadMaster(window->Paths(), index, m);
        return m;
    }

    // Logs one contact through the input line: call, report, locator, name, F12.
    void LogContact(const std::string& call, const std::string& name,
                    const std::string& locator = "JO50AB") {
        Enter(call);
        Enter("57");
        Enter(locator);
        prompts.fieldChoice = FieldChoice::Name;
        Enter(name);
        prompts.fieldChoice = FieldChoice::None;
        window->CreateLog();
    }

    TempBaseDir dir;
    ShiftedClock clock{DateToValue({2024, 5, 17}), TimeToValue({14, 35, 12, 0})};
    ScriptedPrompts prompts;
    NoMapPort map;
    StationSettings settings;
    std::unique_ptr<MainWindow> window;
};

}  // namespace kestrel::test
