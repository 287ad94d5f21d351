// Saving contacts with F12 and the master-data decision, checked on the files.

#include "core/common/errors.h"
#include "core/store/records.h"
#include "session_fixture.h"

namespace kestrel::test {
namespace {

TEST_F(SessionTest, NewCallIsSavedWithFirstMasterVariantAndNoQuestion) {
    MainWindow& w = Start();
    Enter("DL1ABC");
    EXPECT_EQ(w.view.call, "DL1ABC");
    EXPECT_EQ(w.view.zeit, "14:35");
    EXPECT_EQ(w.view.dxccLabel, "Land: " + PadRight("Deutschland", ' ', 26));
    EXPECT_EQ(w.view.panels[2], "Neuer StammDatenSatz");
    Enter("57");
    Enter("JO50AB");
    Enter("B01");
    EXPECT_EQ(w.view.ovLabel, "OV: Ostseeklub");
    prompts.fieldChoice = FieldChoice::Name;
    Enter("Hans");
    w.view.yl = true;
    w.CreateLog();

    EXPECT_EQ(prompts.masterQuestions, 0);
    ASSERT_EQ(CountMasters(Paths()), 1);
    const MasterRecord m = SavedMaster(0);
    EXPECT_EQ(m.call.View(), "DL1ABC");
    EXPECT_EQ(m.name.View(), "Hans");
    EXPECT_EQ(m.dok.View(), "B01");
    EXPECT_EQ(m.locator.View(), "JO50AB");
    EXPECT_EQ(m.variant, 1);
    EXPECT_TRUE(m.yl.Get());

    ASSERT_EQ(CountQsos(Paths()), 1);
    const QsoRecord q = SavedQso(0);
    EXPECT_EQ(q.call.View(), "DL1ABC");
    EXPECT_EQ(q.masterIndex.Get(), 0);
    EXPECT_EQ(q.masterVariant, 1);
    EXPECT_EQ(q.datum.View(), "17.05.2024");
    EXPECT_EQ(q.dateKey.Get(), 20240517);
    EXPECT_EQ(q.startTime.View(), "14:35");
    EXPECT_EQ(q.timeKey.Get(), 1435);
    EXPECT_EQ(q.endTime.View(), "14:35");
    EXPECT_EQ(q.band.View(), "2m");
    EXPECT_EQ(q.bandIndex, 1);
    EXPECT_EQ(q.mode.View(), "SSB");
    EXPECT_EQ(q.rstSent.View(), "59");
    EXPECT_EQ(q.rstReceived.View(), "57");
    EXPECT_GT(q.qrb.Get(), 0);
    EXPECT_EQ(q.ownLocator.View(), "JO62QM");
    EXPECT_EQ(ReadLogIndex(Paths()).size(), 1u);

    // The display moves on and the window is ready for the next contact.
    EXPECT_TRUE(w.view.allLabel2.starts_with("     1  17.05.2024  14:35  DL1ABC    59  57 "));
    EXPECT_EQ(w.view.qso, "2");
    EXPECT_EQ(w.view.call, "");
    EXPECT_EQ(w.view.name, "");
    EXPECT_EQ(w.view.rstG, "59");
    EXPECT_TRUE(w.view.stammSatzC.items.empty());
    EXPECT_EQ(w.state.currentQso.call.View(), "DL1ABC");
    EXPECT_EQ(w.state.currentMaster.name.View(), "Hans");
}

TEST_F(SessionTest, KnownCallWithSameDataReusesItsMasterRecord) {
    Start();
    LogContact("DL1ABC", "Hans");
    LogContact("DL7XYZ", "Eva");
    // Only the locator differs: no question, the master record keeps its locator.
    LogContact("DL1ABC", "Hans", "JO40AA");
    EXPECT_EQ(prompts.masterQuestions, 0);
    EXPECT_EQ(CountMasters(Paths()), 2);
    const QsoRecord q = SavedQso(2);
    EXPECT_EQ(q.masterIndex.Get(), 0);
    EXPECT_EQ(q.masterVariant, 1);
    EXPECT_EQ(q.locator.View(), "JO40AA");
    EXPECT_EQ(SavedMaster(0).locator.View(), "JO50AB");
    // The lookup put the earlier contact on the display before the save moved it on.
    EXPECT_EQ(window->view.allLabel1.substr(0, 6), ">    1");
    EXPECT_EQ(window->view.allLabel2.substr(0, 6), "     3");
    EXPECT_EQ(window->view.qso, "4");
}

struct DecisionCase {
    const char* label;
    std::deque<MasterDecision> answers;
    int qsos;                 // QSOs in the log after the second save
    int masters;              // master records after it
    const char* masterName0;  // name in master record 0 afterwards
    int lastMasterIndex;      // masterIndex of the last QSO (-1: not saved)
    int lastVariant;
};

class DecisionTest : public SessionTest, public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(DecisionTest, ChangedNameAsksAndFollowsTheAnswer) {
    const DecisionCase& c = GetParam();
    MainWindow& w = Start();
    LogContact("DL1ABC", "Hans");
    prompts.masterAnswers = c.answers;
    // Only the letter case differs: that is a change.
    LogContact("DL1ABC", "HANS");
    EXPECT_EQ(prompts.masterQuestions, 1);
    ASSERT_EQ(CountQsos(Paths()), c.qsos);
    EXPECT_EQ(CountMasters(Paths()), c.masters);
    EXPECT_EQ(SavedMaster(0).name.View(), c.masterName0);
    if (c.lastMasterIndex >= 0) {
        const QsoRecord q = SavedQso(1);
        EXPECT_EQ(q.masterIndex.Get(), c.lastMasterIndex);
        EXPECT_EQ(q.masterVariant, c.lastVariant);
        EXPECT_EQ(w.view.call, "");
    } else {
        // Nothing saved, every field kept, and F12 asks again.
        EXPECT_EQ(w.view.call, "DL1ABC");
        EXPECT_EQ(w.view.name, "HANS");
        EXPECT_EQ(w.view.qso, "2");
        w.CreateLog();
        EXPECT_EQ(prompts.masterQuestions, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, DecisionTest,
    ::testing::Values(DecisionCase{"Neu", {MasterDecision::New}, 2, 2, "Hans", 1, 2},
                      DecisionCase{"Aendern", {MasterDecision::Change}, 2, 1, "HANS", 0, 1},
                      DecisionCase{"Abbrechen", {MasterDecision::Cancel}, 1, 1, "Hans", -1, 0},
                      DecisionCase{"CloseBox", {MasterDecision::Closed}, 1, 1, "Hans", -1, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SessionTest, CloseBoxAfterAnEarlierChangeDoesNotRepeatTheChange) {
    MainWindow& w = Start();
    LogContact("DL1ABC", "Hans");
    prompts.masterAnswers = {MasterDecision::Change};
    LogContact("DL1ABC", "Otto");
    prompts.masterAnswers = {MasterDecision::Closed};
    LogContact("DL1ABC", "Paul");
    EXPECT_EQ(CountQsos(Paths()), 2);
    EXPECT_EQ(SavedMaster(0).name.View(), "Otto");
    EXPECT_EQ(w.view.name, "Paul");
}

TEST_F(SessionTest, NewVariantAfterVariantTwoBecomesThree) {
    MainWindow& w = Start();
    LogContact("DL1ABC", "Hans");
    prompts.masterAnswers = {MasterDecision::New, MasterDecision::New};
    LogContact("DL1ABC", "Otto");
    Enter("DL1ABC");
    EXPECT_EQ(w.view.stammSatzC.items, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(w.view.stammSatzC.Text(), "2");
    EXPECT_EQ(w.view.name, "Otto");
    w.view.name = "Paul";
    w.CreateLog();
    EXPECT_EQ(CountMasters(Paths()), 3);
    EXPECT_EQ(SavedMaster(2).variant, 3);
    EXPECT_EQ(SavedQso(2).masterVariant, 3);
    EXPECT_EQ(SavedQso(2).masterIndex.Get(), 2);
}

TEST_F(SessionTest, BadTimeRefusesTheSaveBeforeAnyRecordIsWritten) {
    MainWindow& w = Start();
    Enter("DL1ABC");
    w.view.zeit = "1435";
    EXPECT_THROW(w.CreateLog(), ConvertError);
    EXPECT_EQ(CountMasters(Paths()), 0);
    EXPECT_EQ(CountQsos(Paths()), 0);
    EXPECT_TRUE(w.state.newMasterFlag);
    EXPECT_EQ(w.view.call, "DL1ABC");
    // Corrected, it saves as a new call with variant 1.
    w.view.zeit = "14.35";
    w.CreateLog();
    EXPECT_EQ(SavedQso(0).timeKey.Get(), 1435);
    EXPECT_EQ(SavedMaster(0).variant, 1);
}

TEST_F(SessionTest, EmptyCallSavesNothingAndEmptyReportStoresFiftyNine) {
    MainWindow& w = Start();
    w.CreateLog();
    EXPECT_FALSE(std::filesystem::exists(Paths().logPath));
    Enter("DL1ABC");
    w.CreateLog();
    EXPECT_EQ(SavedQso(0).rstReceived.View(), "59");
}

TEST_F(SessionTest, PerContactTextsAreStoredAndThenCleared) {
    MainWindow& w = Start();
    Enter("DL1ABC");
    Enter("#Fieldday");
    EXPECT_EQ(w.view.panels[2], "Contest: Fieldday");
    Enter("<Bake");
    Enter(";x");
    Enter("9:30");
    Enter("1.2.23");
    EXPECT_EQ(w.view.zeit, "09:30");
    EXPECT_EQ(w.view.datum, "01.02.2023");
    w.view.pButton1 = true;
    w.view.qslAn = true;
    w.CreateLog();
    const QsoRecord q = SavedQso(0);
    EXPECT_EQ(q.bemerkung.View(), "Contest: Fieldday");
    EXPECT_EQ(q.infoText.View(), "Bake");
    EXPECT_TRUE(q.infoMark.Get());
    EXPECT_EQ(q.startTime.View(), "09:30");
    EXPECT_EQ(q.dateKey.Get(), 20230201);
    EXPECT_TRUE(q.portable.Get());
    EXPECT_TRUE(q.qslAn.Get());
    EXPECT_EQ(w.remarkText, "");
    EXPECT_EQ(w.tInfos.text, "");
    EXPECT_FALSE(w.tInfos.mark);
    EXPECT_TRUE(w.view.pButton1);  // "/p" stays for the next contact
    EXPECT_FALSE(w.view.qslAn);
}

}  // namespace
}  // namespace kestrel::test
