// The main window's list and edit commands and switching logs, on real files.

#include <filesystem>

#include "core/config/ini_file.h"
#include "core/config/settings_dialog.h"
#include "core/logview/log_edit_screen.h"
#include "core/session/log_commands.h"
#include "session_fixture.h"

namespace kestrel::test {
namespace {

class CountingEditor final : public QsoEditor {
  public:
    void EditCurrentQso() override { ++opened; }
    int opened = 0;
};

class LogCommandsTest : public SessionTest {
  protected:
    [[nodiscard]] std::string Ini() const { return ReadBytes(dir.Path() / "Kestrel.ini"); }
    CountingEditor editor;
};

TEST_F(LogCommandsTest, WorkLogListsEveryEarlierContactOfTheCall) {
    MainWindow& w = Start();
    EXPECT_FALSE(WorkLog1Click(w, editor).has_value());
    for (int i = 0; i < 75; ++i) {
        LogContact(i % 2 == 0 ? "DL1ABC" : "DL2XYZ", "Hans");
    }
    Enter("DL1ABC");
    EXPECT_EQ(w.view.panels[0], "QSOs: 38");
    auto list = WorkLog1Click(w, editor);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->EntryCount(), 38);
    list->Button7Click();
    // The last page holds the 29th to 38th match: QSOs 57, 59, ... 75.
    EXPECT_TRUE(list->lines[9].starts_with("    75  "));
    EXPECT_TRUE(list->lines[0].starts_with("    57  "));
    list->LineClick(9);
    EXPECT_EQ(w.state.editIndex, 75);
    EXPECT_EQ(editor.opened, 1);
}

TEST_F(LogCommandsTest, F11EditsTheLastQsoWhateverWasLoadedBefore) {
    MainWindow& w = Start();
    EXPECT_FALSE(LastContestEdit1Click(w));  // empty log: no dialog
    LogContact("DL1ABC", "Hans");
    LogContact("DL2XYZ", "Otto");
    LogContact("DL3QQQ", "Paul");
    {
        LogList list = LogBearbeiten1Click(w, editor);
        list.LineClick(0);
        list.LineClick(7);  // an empty line leaves a blank record behind
    }
    EXPECT_TRUE(w.state.currentQso.call.Empty());
    w.state.editIndex = 2;

    ASSERT_TRUE(LastContestEdit1Click(w));
    EXPECT_EQ(w.state.editIndex, 3);
    EXPECT_EQ(w.state.currentQso.call.View(), "DL3QQQ");
    EXPECT_EQ(w.state.currentMaster.name.View(), "Paul");
    LogEditScreen d(EditTargetOf(w), w.Settings(), clock, prompts);
    EXPECT_EQ(d.caption, "Logeintrag von DL3QQQ (Paul) bearbeiten");
    d.edit9 = "korrigiert";
    d.Button1Click();
    EXPECT_EQ(SavedQso(2).bemerkung.View(), "korrigiert");
    EXPECT_EQ(SavedQso(1).bemerkung.View(), "");
}

TEST_F(LogCommandsTest, ChangedCallIsStillFoundUnderItsOldCall) {
    MainWindow& w = Start();
    LogContact("DL1ABC", "Hans");
    ASSERT_TRUE(LastContestEdit1Click(w));
    LogEditScreen d(EditTargetOf(w), w.Settings(), clock, prompts);
    d.edit1 = "DL1ABD";
    d.Button1Click();
    LogList list = LogBearbeiten1Click(w, editor);
    EXPECT_NE(list.lines[0].find("DL1ABD"), std::string::npos);

    Enter("DL1ABC");
    EXPECT_TRUE(w.state.foundAny);
    EXPECT_EQ(w.state.foundList, std::vector<std::int32_t>{1});
}

// The edit dialog's decision is its own: a new call being entered on the main window still
// gets its first master record when it is saved afterwards.
TEST_F(LogCommandsTest, EditDialogLeavesTheMainWindowsDecisionAlone) {
    MainWindow& w = Start();
    LogContact("DL1ABC", "Hans");
    Enter("DL9NEW");
    ASSERT_TRUE(w.state.newMasterFlag);
    ASSERT_TRUE(LastContestEdit1Click(w));
    prompts.masterAnswers = {MasterDecision::Cancel};
    LogEditScreen d(EditTargetOf(w), w.Settings(), clock, prompts);
    d.edit11 = "Hans-Otto";
    d.Button1Click();
    EXPECT_TRUE(w.state.newMasterFlag);
    w.CreateLog();
    EXPECT_EQ(CountMasters(Paths()), 2);
    EXPECT_EQ(SavedMaster(0).name.View(), "Hans");
}

TEST_F(LogCommandsTest, ShortWaveBandsComeAndGoInOrder) {
    WriteBytes(dir.Path() / "Kestrel.ini", "[General]\r\nMyCall=DL1TST\r\n");
    MainWindow& w = Start();
    const std::vector<std::string> vhf = w.view.qrgBox.items;
    ASSERT_EQ(vhf.size(), 9U);
    w.Einstellungen1Click([](StationSettings& s, const std::string& path) {
        SettingsDialog d(s, path);
        d.kwm = true;
        d.UebernehmenClick();
    });
    ASSERT_EQ(w.view.qrgBox.items.size(), 18U);
    EXPECT_EQ(w.view.qrgBox.items[9], "160m");
    EXPECT_EQ(w.view.qrgBox.items[17], "10m");
    w.view.qrgBox.selected = 14;  // 20m

    w.Einstellungen1Click([](StationSettings& s, const std::string& path) {
        SettingsDialog d(s, path);
        d.AbbrechenClick();
    });
    EXPECT_EQ(w.view.qrgBox.items.size(), 18U);
    w.Einstellungen1Click([](StationSettings& s, const std::string& path) {
        SettingsDialog d(s, path);
        d.kwm = false;
        d.UebernehmenClick();
    });
    EXPECT_EQ(w.view.qrgBox.items, vhf);
    EXPECT_EQ(w.view.qrgBox.Text(), "2m");
}

TEST_F(LogCommandsTest, SettingsDialogSwitchesToTheLogOfANewCall) {
    MainWindow& w = Start();
    LogContact("DL1ABC", "Hans");
    LogContact("DL2XYZ", "Otto");
    Enter("DL1ABC");
    ASSERT_TRUE(w.state.foundAny);

    // Only the locator changed: same log, new home locator.
    w.Einstellungen1Click([](StationSettings& s, const std::string& path) {
        SettingsDialog d(s, path);
        d.MyLocatorChange("jo62rn");
        d.UebernehmenClick();
    });
    EXPECT_EQ(w.view.myLocatorLabel, "JO62RN");
    EXPECT_EQ(w.HomeLocatorText(), "JO62RN");
    EXPECT_EQ(w.view.qso, "3");
    EXPECT_FALSE(w.view.allLabel2.empty());

    w.Einstellungen1Click([](StationSettings& s, const std::string& path) {
        SettingsDialog d(s, path);
        d.MyCallChange("dl1tst/p");
        d.UebernehmenClick();
    });
    EXPECT_EQ(w.view.myCallLabel, "DL1TST/P");
    EXPECT_EQ(w.Paths().logPath, dir.Base() + "Log/DL1TST-P.LOG");
    EXPECT_EQ(w.view.allLabel1, "");
    EXPECT_EQ(w.view.allLabel2, "");
    EXPECT_EQ(w.view.qso, "1");
    EXPECT_FALSE(w.state.foundAny);
    EXPECT_FALSE(WorkLog1Click(w, editor).has_value());
    EXPECT_NE(Ini().find("MyCall=DL1TST/P"), std::string::npos);

    // Back to the first log by the close box after typing: switched, nothing written.
    const std::string ini = Ini();
    w.Einstellungen1Click([](StationSettings& s, const std::string& path) {
        SettingsDialog d(s, path);
        d.MyCallChange("DL1TST");
        d.CloseBox();
    });
    EXPECT_EQ(w.view.qso, "3");
    EXPECT_EQ(Ini(), ini);
}

TEST_F(LogCommandsTest, OpeningALogAsksForItsLocatorOnceAndStoresIt) {
    WriteBytes(dir.Path() / "Kestrel.ini",
               "[General]\r\nMyCall=DL1TST\r\n[Logs]\r\nDL1TST=JO62QM\r\n");
    MainWindow& w = Start();
    LogContact("DL1ABC", "Hans");
    // A lower-case copy from another disk, chosen from another folder.
    const std::filesystem::path other = dir.Path() / "Sicherung";
    std::filesystem::create_directory(other);
    std::filesystem::copy_file(Paths().logPath, dir.Path() / "Log" / "dk7zz.log");
    std::filesystem::copy_file(Paths().lidPath, dir.Path() / "Log" / "dk7zz.lid");
    std::filesystem::copy_file(Paths().stdPath, dir.Path() / "Log" / "Dk7zz.Std");
    WriteBytes(other / "dk7zz.log", "");

    prompts.ownLocatorAnswer = "JN58TD";
    w.Logladen1Click((other / "dk7zz.log").string());
    EXPECT_EQ(prompts.locatorQuestions, 1);
    EXPECT_EQ(w.Settings().myCall, "DK7ZZ");
    EXPECT_EQ(w.view.myCallLabel, "DK7ZZ");
    EXPECT_EQ(w.view.myLocatorLabel, "JN58TD");
    EXPECT_EQ(w.HomeLocatorText(), "JN58TD");
    EXPECT_EQ(w.Paths().logPath, dir.Base() + "Log/DK7ZZ.LOG");
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "Log" / "DK7ZZ.STD"));
    EXPECT_EQ(w.view.qso, "2");
    EXPECT_EQ(w.state.currentQso.call.View(), "DL1ABC");
    EXPECT_EQ(w.state.currentMaster.name.View(), "Hans");
    EXPECT_EQ(w.view.allLabel2, "");
    IniFile ini((dir.Path() / "Kestrel.ini").string());
    EXPECT_EQ(ini.ReadString("General", "MyCall", ""), "DK7ZZ");
    EXPECT_EQ(ini.ReadString("Logs", "DK7ZZ", ""), "JN58TD");

    w.Logladen1Click(dir.Base() + "Log/DL1TST.LOG");
    EXPECT_EQ(w.view.myLocatorLabel, "JO62QM");
    w.Logladen1Click(dir.Base() + "Log/DK7ZZ.LOG");
    EXPECT_EQ(prompts.locatorQuestions, 1);
    EXPECT_EQ(w.view.myLocatorLabel, "JN58TD");

    // A "/" of the call sign stands as "-" in the file name and stays so in the key.
    w.Logladen1Click(dir.Base() + "Log/dl1tst-p.LOG");
    EXPECT_EQ(w.Settings().myCall, "DL1TST-P");
    EXPECT_EQ(prompts.locatorQuestions, 2);
    EXPECT_EQ(ini.ReadString("Logs", "DL1TST-P", "none"), "JN58TD");
}

// "L&og laden" reads the locator under the same key the settings dialog wrote it: the whole
// call sign, also beyond 20 characters.
TEST_F(LogCommandsTest, OpeningALogUsesTheSettingsDialogsKeyForLongCalls) {
    MainWindow& w = Start();
    const std::string longCall = "DL1TST-FIELDDAY-BERGKAMM";  // 24 characters
    w.Einstellungen1Click([&](StationSettings& s, const std::string& path) {
        SettingsDialog d(s, path);
        d.MyCallChange(longCall);
        d.MyLocatorChange("JN47AA");
        d.UebernehmenClick();
    });
    IniFile((dir.Path() / "Kestrel.ini").string()).WriteString("Logs", "DL1TST", "JO62QM");
    w.Logladen1Click(dir.Base() + "Log/DL1TST.LOG");
    EXPECT_EQ(w.view.myLocatorLabel, "JO62QM");
    w.Logladen1Click(dir.Base() + "Log/" + longCall + ".LOG");
    EXPECT_EQ(prompts.locatorQuestions, 0);
    EXPECT_EQ(w.view.myLocatorLabel, "JN47AA");
    EXPECT_EQ(Ini().find("DL1TST-FIELDDAY-BERG="), std::string::npos);
}

TEST_F(LogCommandsTest, FileWithoutANameIsRefusedAndNothingChanges) {
    MainWindow& w = Start();
    LogContact("DL1ABC", "Hans");
    for (const std::string file : {dir.Base() + "Log/.LOG", dir.Base() + "Log/DL1ABC"}) {
        try {
            w.Logladen1Click(file);
            ADD_FAILURE() << file;
        } catch (const KestrelError& e) {
            EXPECT_NE(std::string(e.what()).find("kann nicht als Log geladen werden"),
                      std::string::npos);
        }
        EXPECT_EQ(w.Settings().myCall, "DL1TST");
        EXPECT_EQ(w.view.qso, "2");
    }
}

TEST_F(LogCommandsTest, WithoutSettingsFileTheLocatorIsKept) {
    MainWindow& w = Start();
    w.Logladen1Click(dir.Base() + "Log/DK7ZZ.LOG");
    EXPECT_EQ(prompts.locatorQuestions, 0);
    EXPECT_EQ(w.view.myLocatorLabel, "JO62QM");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "Kestrel.ini"));
    EXPECT_EQ(w.view.qso, "1");
}

}  // namespace
}  // namespace kestrel::test
