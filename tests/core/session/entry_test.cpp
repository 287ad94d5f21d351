// The window at start, the input line's classes, the entry field handlers and the own
// station's labels.

#include "core/common/bands.h"
#include "core/session/own_locator_dialog.h"
#include "session_fixture.h"

namespace kestrel::test {
namespace {

TEST_F(SessionTest, WindowAfterStartShowsTwoMetresSsbAndTodaysDate) {
    settings.autoQsl = true;
    settings.kwMode = true;
    MainWindow& w = Start();
    EXPECT_EQ(w.view.caption, "Windows Kestrel UKW-Logbuch v0.5.0 Beta");
    EXPECT_EQ(w.view.qrgBox.items.size(), 18u);
    EXPECT_EQ(w.view.qrgBox.items[9], "160m");
    EXPECT_EQ(w.view.qrgBox.Text(), "2m");
    EXPECT_EQ(w.view.modeBox.items.size(), 10u);
    EXPECT_EQ(w.view.modeBox.items.back(), "");
    EXPECT_EQ(w.view.modeBox.Text(), "SSB");
    EXPECT_EQ(w.view.datum, "17.05.2024");
    EXPECT_TRUE(w.view.qslAb);
    EXPECT_EQ(w.view.myCallLabel, "DL1TST");
    EXPECT_EQ(w.view.myLocatorLabel, "JO62QM");
    EXPECT_EQ(w.view.focus, Control::Eingabe);
    w.ClockTick();
    EXPECT_EQ(w.view.label17, "14:35:12");
}

// Every time and date the window takes from the clock carries the station's hour offset.
TEST_F(SessionTest, ClockReadingsUseTheStationsHourOffset) {
    struct Case {
        int utc;
        TimeOfDay local;
        const char* zeit;
        const char* datum;
        const char* clockLabel;
    };
    for (const Case& c : {Case{-2, {1, 10, 5, 0}, "23:10", "16.05.2024", "23:10:05"},
                          Case{1, {14, 35, 12, 0}, "15:35", "17.05.2024", "15:35:12"}}) {
        SCOPED_TRACE(c.utc);
        settings.utc = c.utc;
        clock.Set(DateToValue({2024, 5, 17}), TimeToValue(c.local));
        MainWindow& w = Start();
        w.ClockTick();
        EXPECT_EQ(w.view.label17, c.clockLabel);
        Enter("DL1ABC");
        EXPECT_EQ(w.view.zeit, c.zeit);
        EXPECT_EQ(w.view.datum, c.datum);
        w.CreateLog();
        const QsoRecord q = SavedQso(static_cast<std::uint16_t>(CountQsos(Paths()) - 1));
        EXPECT_EQ(q.startTime.View(), c.zeit);
        EXPECT_EQ(q.endTime.View(), c.zeit);
        EXPECT_EQ(q.datum.View(), c.datum);
    }
}

TEST_F(SessionTest, ClearEntryFieldsKeepsReportGivenBandModeAndPortable) {
    MainWindow& w = Start();
    Enter("DL1ABC");
    Enter("579");
    Enter("JO50AB");
    Enter("B01");
    Enter("1.2.23");
    Enter("#Fieldday");
    Enter("<Bake");
    Enter(";x");
    w.view.name = "Hans";
    w.view.qth = "Rostock";
    w.view.yl = true;
    w.view.qslAn = true;
    w.view.qslAb = true;  // Auto-QSL is off
    w.view.pButton1 = true;
    w.QRGboxChange(2);
    w.ClearEntryFields();
    EXPECT_EQ(w.view.rstG, "599");
    EXPECT_EQ(w.view.modeBox.Text(), "CW");
    EXPECT_EQ(w.view.qrgBox.Text(), "70cm");
    EXPECT_TRUE(w.view.pButton1);
    for (const std::string* field : {&w.view.rstE, &w.view.call, &w.view.zeit, &w.view.name,
                                     &w.view.qth, &w.view.dok, &w.view.locatorBox.text,
                                     &w.view.qrb, &w.view.winkel, &w.view.dxccLabel,
                                     &w.view.ovLabel, &w.remarkText, &w.tInfos.text}) {
        EXPECT_EQ(*field, "");
    }
    EXPECT_EQ(w.view.datum, "17.05.2024");
    EXPECT_FALSE(w.view.yl);
    EXPECT_FALSE(w.view.qslAn);
    EXPECT_FALSE(w.view.qslAb);
    EXPECT_FALSE(w.tInfos.mark);
    EXPECT_EQ(w.view.panels[2], "");
    EXPECT_TRUE(w.view.stammSatzC.items.empty());
    EXPECT_TRUE(w.view.sc.items.empty());
}

struct ReportCase {
    int modeBefore;
    const char* entry;
    int modeAfter;
    const char* rstG;
};

class ReportTest : public SessionTest, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportTest, ReportEntrySetsModeAndReportGiven) {
    const ReportCase& c = GetParam();
    MainWindow& w = Start();
    w.view.modeBox.selected = c.modeBefore;
    Enter(c.entry);
    EXPECT_EQ(w.view.rstE, c.entry);
    EXPECT_EQ(w.view.modeBox.selected, c.modeAfter);
    EXPECT_EQ(w.view.rstG, c.rstG);
    EXPECT_EQ(w.view.eingabe, "");
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportTest,
                         ::testing::Values(ReportCase{kModeSsb, "57", kModeSsb, "59"},
                                           ReportCase{kModeSsb, "579", kModeCw, "599"},
                                           ReportCase{kModeSsb, "59A", kModeSsb, "59A"},
                                           ReportCase{kModeSsb, "59a", kModeSsb, "59a"},
                                           ReportCase{kModeCw, "57", kModeSsb, "59"},
                                           ReportCase{kModeFm, "57", kModeFm, "59"},
                                           ReportCase{5, "59A", kModeCw, "59A"},
                                           ReportCase{kModeSsb, "144300", kModeCw, "599"}));

TEST_F(SessionTest, LocatorEntryGivesDistanceAndBearing) {
    MainWindow& w = Start();
    Enter("jo50ab");
    EXPECT_EQ(w.view.locatorBox.text, "JO50AB");
    EXPECT_EQ(w.view.qrb.size(), 5u);  // right-aligned in five characters
    EXPECT_GT(std::stoi(w.view.qrb), 100);
    EXPECT_EQ(w.view.winkel.size(), 3u);
    Enter("JO62QM");
    EXPECT_EQ(w.view.qrb, "0");
    EXPECT_EQ(w.view.winkel, "0");
}

TEST_F(SessionTest, ShortEntryStaysAndPlusBecomesSlash) {
    MainWindow& w = Start();
    w.view.eingabe = "D";
    EXPECT_EQ(w.EingabeKeyPress(kEnterKey), 0);
    EXPECT_EQ(w.view.eingabe, "D");
    EXPECT_EQ(w.EingabeKeyPress('+'), '/');
    EXPECT_EQ(w.EingabeKeyPress('x'), 'x');
}

struct ChoiceCase {
    FieldChoice choice;
    const char* name;
    const char* qth;
    const char* dok;
    const char* call;
    const char* remark;
};

class FieldChoiceTest : public SessionTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(FieldChoiceTest, UnknownEntryGoesWhereTheOperatorChooses) {
    const ChoiceCase& c = GetParam();
    MainWindow& w = Start();
    prompts.fieldChoice = c.choice;
    Enter("b01 x");
    EXPECT_EQ(prompts.fieldQuestions, 1);
    EXPECT_EQ(w.view.name, c.name);
    EXPECT_EQ(w.view.qth, c.qth);
    EXPECT_EQ(w.view.dok, c.dok);
    EXPECT_EQ(w.view.call, c.call);
    EXPECT_EQ(w.remarkText, c.remark);
    EXPECT_EQ(w.view.panels[2], c.choice == FieldChoice::Call ? "Neuer StammDatenSatz" : c.remark);
    EXPECT_EQ(w.view.eingabe, "");
}

INSTANTIATE_TEST_SUITE_P(Choices, FieldChoiceTest,
                         ::testing::Values(ChoiceCase{FieldChoice::None, "", "", "", "", ""},
                                           ChoiceCase{FieldChoice::Name, "b01 x", "", "", "", ""},
                                           ChoiceCase{FieldChoice::Qth, "", "b01 x", "", "", ""},
                                           ChoiceCase{FieldChoice::Dok, "", "", "B01 X", "", ""},
                                           ChoiceCase{FieldChoice::Call, "", "", "", "B01 X", ""},
                                           ChoiceCase{FieldChoice::Remark, "", "", "", "",
                                                      "b01 x"}));

TEST_F(SessionTest, DokEntryAndDokFieldShowTheClub) {
    MainWindow& w = Start();
    Enter("b1");
    EXPECT_EQ(w.view.dok, "B1");
    EXPECT_EQ(w.view.ovLabel, "OV: Havelland");
    w.view.dok = "B01";
    w.DokKeyPress('x');
    EXPECT_EQ(w.view.ovLabel, "OV: Havelland");
    w.view.focus = Control::None;
    w.DokKeyPress(kEnterKey);
    EXPECT_EQ(w.view.ovLabel, "OV: Ostseeklub");
    EXPECT_EQ(w.view.focus, Control::Eingabe);
}

struct ModeChangeCase {
    int mode;
    const char* rstGBefore;
    const char* rstEBefore;
    const char* rstG;
    const char* rstE;
};

class ModeChangeTest : public SessionTest, public ::testing::WithParamInterface<ModeChangeCase> {};

TEST_P(ModeChangeTest, ChosenModeSetsReportDefaults) {
    const ModeChangeCase& c = GetParam();
    MainWindow& w = Start();
    w.view.rstG = c.rstGBefore;
    w.view.rstE = c.rstEBefore;
    w.view.focus = Control::None;
    w.ModeBoxChange(c.mode);
    EXPECT_EQ(w.view.rstG, c.rstG);
    EXPECT_EQ(w.view.rstE, c.rstE);
    EXPECT_EQ(w.view.focus, Control::Eingabe);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeChangeTest,
                         ::testing::Values(ModeChangeCase{kModeCw, "59", "57", "599", "599"},
                                           ModeChangeCase{kModeSsb, "599", "579", "59", "59"},
                                           ModeChangeCase{kModeFm, "59", "59A", "59", "59"},
                                           ModeChangeCase{3, "59", "5", "599", "5"},
                                           ModeChangeCase{9, "59", "", "599", ""}));

TEST_F(SessionTest, LocatorFieldEnterComputesAgainstOwnLocator) {
    MainWindow& w = Start();
    w.view.locatorBox.text = "jo62qm";  // not equal by the exact comparison
    w.view.eingabe = "halb";
    w.LocatorKeyPress(kEnterKey);
    EXPECT_EQ(w.view.qrb, "    0");
    EXPECT_EQ(w.view.locatorBox.text, "JO62QM");
    EXPECT_EQ(w.view.eingabe, "");
    w.view.locatorBox.text = "";
    w.LocatorKeyPress(kEnterKey);
    EXPECT_EQ(w.view.qrb, "0");
    EXPECT_EQ(w.view.winkel, "0");

    // Without an own locator there is nothing to measure from: the fields keep their texts.
    settings.myLocator = "";
    MainWindow& bare = Start();
    bare.view.locatorBox.text = "jo50ab";
    bare.view.qrb = "  123";
    bare.view.winkel = " 45";
    bare.LocatorKeyPress(kEnterKey);
    EXPECT_EQ(bare.view.qrb, "  123");
    EXPECT_EQ(bare.view.winkel, " 45");
    EXPECT_EQ(bare.view.locatorBox.text, "JO50AB");
    EXPECT_EQ(bare.view.focus, Control::Eingabe);
}

TEST_F(SessionTest, OwnLocatorLabelsSwitchBetweenPortableAndHome) {
    MainWindow& w = Start();
    prompts.ownLocatorAnswer = "JN49AB";
    w.MyLocatorLabelClick();
    EXPECT_EQ(prompts.locatorQuestions, 0);  // neither /p nor /m
    w.view.pButton1 = true;
    w.MyLocatorLabelClick();
    EXPECT_EQ(w.view.myLocatorLabel, "JN49AB");
    Enter("DL1ABC");
    w.CreateLog();
    EXPECT_EQ(SavedQso(0).ownLocator.View(), "JN49AB");
    w.MyCallLabelClick();
    EXPECT_FALSE(w.view.pButton1);
    EXPECT_EQ(w.view.myLocatorLabel, "JO62QM");
    EXPECT_EQ(w.Settings().myLocator, "JO62QM");

    OwnLocatorDialog dialog("JO62QM");
    EXPECT_EQ(dialog.locatorEdit, "JO62QM");
    dialog.LocatorEditChange("jn49ab");
    EXPECT_EQ(dialog.Accept(), "JN49AB");
}

// The map always measures from the home station: a locator entry and a found call tell it
// the other locator with the home locator, also while a portable own locator is in use. The
// locator field's own Enter does not tell it.
TEST_F(SessionTest, MapGetsTheOtherLocatorWithTheHomeLocator) {
    class RecordingMap final : public MapPort {
      public:
        [[nodiscard]] bool Loaded() const override { return true; }
        [[nodiscard]] bool MapShown() const override { return true; }
        void SetOtherLocator(const std::string& other, const std::string& home) override {
            calls.push_back(other + " " + home);
        }
        void Free() override {}
        std::vector<std::string> calls;
    };
    Start();
    LogContact("DL1ABC", "Hans", "JO50AB");
    RecordingMap recording;
    MainWindow w(dir.Base(), settings, clock, prompts, recording);
    w.StartUp();
    w.ActivateMainWindow();
    w.view.pButton1 = true;
    prompts.ownLocatorAnswer = "JN49AB";
    w.MyLocatorLabelClick();
    ASSERT_EQ(w.Settings().myLocator, "JN49AB");
    for (const char* entry : {"DL1ABC", "jo40aa"}) {
        w.view.eingabe = entry;
        w.EingabeKeyPress(kEnterKey);
    }
    w.view.locatorBox.text = "JO30AA";
    w.LocatorKeyPress(kEnterKey);
    EXPECT_EQ(recording.calls, (std::vector<std::string>{"JO50AB JO62QM", "JO40AA JO62QM"}));
}

TEST_F(SessionTest, ExitOnlyWhenConfirmed) {
    MainWindow& w = Start();
    prompts.exitAnswer = false;
    EXPECT_FALSE(w.RequestExit());
    prompts.exitAnswer = true;
    EXPECT_TRUE(w.RequestExit());
}

}  // namespace
}  // namespace kestrel::test
