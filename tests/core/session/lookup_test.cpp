// The call lookup, the summary refresh at start and the fields filled from the last contact.

#include "core/logview/line_format.h"
#include "core/store/records.h"
#include "session_fixture.h"

namespace kestrel::test {
namespace {

QsoRecord Qso(const std::string& call, const std::string& locator, std::int32_t masterIndex,
              std::uint8_t variant, const std::string& remark = "") {
    QsoRecord q{};
    q.call = call;
    q.locator = locator;
    q.masterIndex = masterIndex;
    q.masterVariant = variant;
    SetQsoDate(q, "03.04.2023");
    SetQsoStartTime(q, "18:05");
    q.rstSent = "59";
    q.rstReceived = "57";
    q.qrb = 321;
    q.winkel = 45;
    q.bemerkung = remark;
    return q;
}

MasterRecord Master(const std::string& call, const std::string& name, const std::string& dok,
                    std::uint8_t variant) {
    MasterRecord m{};
    m.call = call;
    m.name = name;
    m.qth = "Berlin";
    m.dok = dok;
    m.variant = variant;
    return m;
}

class LookupTest : public SessionTest {
  protected:
    // Q1ABC three times (variants 1, 1, 2), Q1ABD once.
    void WriteSmallLog() {
        const LogPaths p = BuildLogPaths(dir.Base(), settings.myCall);
        AppendMaster(p, Master("Q1ABC", "Hans", "B01", 1));
        AppendMaster(p, Master("Q1ABD", "Eva", "B11", 1));
        AppendMaster(p, Master("Q1ABC", "Hans-Peter", "B11", 2));
        AppendQso(p, Qso("Q1ABC", "JO50AB", 0, 1));
        AppendQso(p, Qso("Q1ABD", "JO40CD", 1, 1));
        AppendQso(p, Qso("Q1ABC", "", 0, 1));
        AppendQso(p, Qso("Q1ABC", "JO50AB", 2, 2, "Bake"));
    }
};

TEST_F(LookupTest, FoundCallFillsFieldsFromItsLastContact) {
    WriteSmallLog();
    MainWindow& w = Start();
    Enter("Q1ABC");
    EXPECT_EQ(w.view.panels[0], "QSOs: 3");
    EXPECT_EQ(w.view.panels[1], "03.04.2023");
    EXPECT_EQ(w.view.panels[2], "Bake");
    EXPECT_EQ(w.state.foundList, (std::vector<std::int32_t>{1, 3, 4}));
    EXPECT_TRUE(w.state.foundAny);
    EXPECT_TRUE(w.view.workLogEnabled);
    EXPECT_FALSE(w.state.newMasterFlag);
    EXPECT_TRUE(w.view.locatorBox.dropDown);
    EXPECT_EQ(w.view.locatorBox.items, (std::vector<std::string>{"JO50AB"}));
    EXPECT_EQ(w.view.stammSatzC.items, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(w.view.sc.items, (std::vector<std::string>{"0", "2"}));
    EXPECT_EQ(w.view.stammSatzC.selected, 1);
    EXPECT_EQ(w.view.name, "Hans-Peter");
    EXPECT_EQ(w.view.dok, "B11");
    EXPECT_EQ(w.view.ovLabel, "OV: Havelland");
    EXPECT_EQ(w.view.locatorBox.text, "JO50AB");
    EXPECT_EQ(w.view.qrb, "321");
    EXPECT_EQ(w.view.winkel, "45");
    EXPECT_EQ(w.state.masterRecordNumber, 2);
    EXPECT_EQ(w.state.masterVariant, 2);
    EXPECT_EQ(w.view.allLabel2, ">" + FormatSummaryLine(SavedQso(3), 4));
    EXPECT_EQ(w.view.allLabel1, ">" + FormatSummaryLine(SavedQso(2), 3));

    // Choosing variant 1 shows its master data and returns to the input line.
    w.view.focus = Control::None;
    w.StammSatzCChange(0);
    EXPECT_EQ(w.view.sc.selected, 0);
    EXPECT_EQ(w.view.name, "Hans");
    EXPECT_EQ(w.view.dok, "B01");
    EXPECT_EQ(w.view.focus, Control::Eingabe);

    Enter("Q1AB");
    EXPECT_EQ(w.view.panels[0], "QSOs: 4");
}

TEST_F(LookupTest, TypingIntoCallLooksUpEachBeginningBeforeTheKey) {
    WriteSmallLog();
    MainWindow& w = Start();
    const int mastersAtStart = w.state.masterRecordNumber;  // 3 records: the next is 3
    EXPECT_EQ(mastersAtStart, 3);
    // The first key looks up the empty text: nothing found, a new record prepared.
    w.CallKeyPress('Q');
    EXPECT_TRUE(w.state.newMasterFlag);
    EXPECT_EQ(w.view.panels[2], "Neuer StammDatenSatz");
    EXPECT_EQ(w.view.sc.items, (std::vector<std::string>{"4"}));
    w.view.call = "Q";
    for (char key : std::string("1ABC")) {
        w.CallKeyPress(key);
        w.view.call += key;
    }
    // The last key saw "Q1AB": all four QSOs.
    EXPECT_EQ(w.view.panels[0], "QSOs: 4");
    w.view.focus = Control::Call;
    w.CallKeyPress(kEnterKey);
    EXPECT_EQ(w.view.focus, Control::Eingabe);
    EXPECT_EQ(w.view.panels[0], "QSOs: 3");
    EXPECT_FALSE(w.state.newMasterFlag);
    // The pair prepared for "new" is gone, so variant 1 names the call's real record.
    EXPECT_EQ(w.view.stammSatzC.items, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(w.view.sc.items, (std::vector<std::string>{"0", "2"}));
}

TEST_F(LookupTest, UnknownCallAndMissingIndexPrepareANewMasterRecord) {
    MainWindow& w = Start();  // no log at all
    Enter("Q1XYZ");
    EXPECT_FALSE(w.state.foundAny);
    EXPECT_TRUE(w.state.newMasterFlag);
    EXPECT_EQ(w.view.stammSatzC.items, (std::vector<std::string>{"1"}));
    EXPECT_EQ(w.view.dxccLabel, "Land: " + PadRight("Testland", ' ', 26));
    EXPECT_FALSE(w.view.workLogEnabled);
    // A second lookup of the same entry adds nothing.
    w.CallEntered();
    EXPECT_EQ(w.view.stammSatzC.items.size(), 1u);
}

TEST_F(LookupTest, EveryMatchIsKeptBeyondSixty) {
    const LogPaths p = BuildLogPaths(dir.Base(), settings.myCall);
    AppendMaster(p, Master("Q1ABC", "Hans", "B01", 1));
    for (int i = 0; i < 75; ++i) {
        AppendQso(p, Qso("Q1ABC", "JO50AB", 0, 1), Durability::Unsynced);
    }
    MainWindow& w = Start();
    Enter("Q1ABC");
    EXPECT_EQ(w.state.FoundCount(), 75);
    EXPECT_EQ(w.state.foundList.front(), 1);
    EXPECT_EQ(w.state.foundList.back(), 75);
    EXPECT_EQ(w.view.panels[0], "QSOs: 75");
}

TEST_F(LookupTest, RefreshAtStartWithNoneOneAndSeveralQsos) {
    {
        MainWindow& w = Start();
        EXPECT_EQ(w.view.qso, "1");
        EXPECT_TRUE(w.state.currentQso.call.Empty());
        EXPECT_TRUE(w.state.currentMaster.name.Empty());
    }
    const LogPaths p = BuildLogPaths(dir.Base(), settings.myCall);
    AppendMaster(p, Master("Q1ABC", "Hans", "B01", 1));
    AppendQso(p, Qso("Q1ABC", "JO50AB", 0, 1));
    {
        MainWindow& w = Start();
        EXPECT_EQ(w.view.qso, "2");
        EXPECT_EQ(w.view.allLabel1, "");
        EXPECT_EQ(w.view.allLabel2, "");
        // One QSO: it and its master record are the current ones.
        EXPECT_EQ(w.state.currentQso.call.View(), "Q1ABC");
        EXPECT_EQ(w.state.currentMaster.name.View(), "Hans");
        EXPECT_EQ(w.state.masterRecordNumber, 1);
    }
    AppendQso(p, Qso("Q1ABD", "JO40CD", 0, 1));
    MainWindow& w = Start();
    EXPECT_EQ(w.view.qso, "3");
    EXPECT_EQ(w.view.allLabel1, " " + FormatSummaryLine(SavedQso(0), 1));
    EXPECT_EQ(w.view.allLabel2, " " + FormatSummaryLine(SavedQso(1), 2));
    EXPECT_EQ(w.state.currentQso.call.View(), "Q1ABD");
}

}  // namespace
}  // namespace kestrel::test
