// The QSO edit dialog: what it shows, its field handlers, and "&OK" with each master-data
// decision, checked on the files.

#include "core/logview/log_edit_screen.h"

#include <functional>
#include <string>

#include "core/common/errors.h"
#include "core/geo/distance.h"
#include "log_fixture.h"
#include "support/record_bytes.h"

namespace kestrel::test {
namespace {

class LogEditScreenTest : public LogTest {
  protected:
    LogEditScreenTest() {
        WriteLog(3);
        // QSO 2 as a list click leaves it: the record, its master record, its number.
        currentQso = SavedQso(2);
        ReadMaster(paths, 1, currentMaster);
        editIndex = 2;
    }

    LogEditScreen Open() { return LogEditScreen(Target(), settings, clock, prompts); }

    [[nodiscard]] MasterRecord SavedMaster(int index) const {
        MasterRecord m{};
        ReadMaster(paths, static_cast<std::uint16_t>(index), m);
        return m;
    }
};

TEST_F(LogEditScreenTest, ShowsTheQsoAndItsMasterData) {
    currentQso.portable = true;
    currentQso.qslAb = true;
    currentQso.bemerkung = "Contest";
    currentMaster.yl = true;
    const LogEditScreen d = Open();
    EXPECT_EQ(d.caption, "Logeintrag von Q2 (Hans) bearbeiten");
    EXPECT_EQ(d.myCall, "DL1TST");
    EXPECT_EQ(d.label17, "2/1");
    EXPECT_TRUE(d.pButton1);
    EXPECT_FALSE(d.mButton1);
    EXPECT_EQ(d.edit10, "JO62QM");
    EXPECT_EQ(d.edit1, "Q2");
    EXPECT_EQ(d.edit2, "JO50AB");
    EXPECT_EQ(d.edit3, "59");
    EXPECT_EQ(d.edit4, "57");
    EXPECT_EQ(d.edit5, "12:00");
    EXPECT_EQ(d.edit14, "12:05");
    EXPECT_EQ(d.edit6, "01.02.2024");
    ASSERT_EQ(d.qrgItems.size(), 18U);
    EXPECT_EQ(d.qrgItems[9], "160m");
    EXPECT_EQ(d.qrgSelected, 1);
    ASSERT_EQ(d.modeItems.size(), 10U);
    EXPECT_EQ(d.modeSelected, 0);
    EXPECT_EQ(d.edit7, "123");
    EXPECT_EQ(d.edit8, "45");
    EXPECT_EQ(d.edit11, "Hans");
    EXPECT_EQ(d.edit12, "D01");
    EXPECT_EQ(d.edit13, "Berlin");
    EXPECT_FALSE(d.qslAn);
    EXPECT_TRUE(d.qslAb);
    EXPECT_TRUE(d.yl);
    EXPECT_EQ(d.edit9, "Contest");
}

TEST_F(LogEditScreenTest, ModeChangeAdjustsReportsOfTheWrongLength) {
    struct Case {
        std::string sent, received;
        int mode;
        std::string wantSent, wantReceived;
    };
    const Case cases[] = {
        {"59", "57", 1, "599", "599"},  // SSB to CW
        {"599", "579", 2, "59", "59"},  // CW to FM
        {"59", "5", 3, "599", "5"},     // other lengths stay
        {"599", "57", 0, "59", "57"},   {"5999", "57", 2, "5999", "57"},
        {"57", "599", 5, "599", "599"},
    };
    for (const Case& c : cases) {
        LogEditScreen d = Open();
        d.edit3 = c.sent;
        d.edit4 = c.received;
        d.ModeboxChange(c.mode);
        EXPECT_EQ(d.modeSelected, c.mode);
        EXPECT_EQ(d.edit3, c.wantSent) << c.sent << " mode " << c.mode;
        EXPECT_EQ(d.edit4, c.wantReceived) << c.received << " mode " << c.mode;
    }
}

TEST_F(LogEditScreenTest, EnterInALocatorFieldRecomputesDistanceAndBearing) {
    LogEditScreen d = Open();
    d.edit2 = "JN58TD";
    EXPECT_EQ(d.Edit2KeyPress('x'), 'x');
    EXPECT_EQ(d.edit7, "123");
    EXPECT_EQ(d.Edit2KeyPress('\r'), '\r');
    const DistanceBearingTexts want = DistanceAndBearingText("JO62QM", "JN58TD", 0);
    EXPECT_EQ(d.edit7, want.distance);
    EXPECT_EQ(d.edit8, want.bearing);
    EXPECT_EQ(d.edit7.size(), 5U);

    d.edit2 = "JO62QM";
    d.Edit2KeyPress('\r');
    EXPECT_EQ(d.edit7, "0");
    EXPECT_EQ(d.edit8, "0");

    // A lower-case copy of the own locator is not equal: the distance is computed (0 km).
    d.edit2 = "jo62qm";
    d.Edit2KeyPress('\r');
    EXPECT_EQ(d.edit7, "    0");
    EXPECT_EQ(d.edit8, DistanceAndBearingText("JO62QM", "jo62qm", 0).bearing);
}

TEST_F(LogEditScreenTest, ClickOnTheOwnCallResetsPortableAndOwnLocator) {
    currentQso.mobile = true;
    currentQso.ownLocator = "JO40AA";
    settings.myLocator = "JO62RN";
    LogEditScreen d = Open();
    d.MyCallClick();
    EXPECT_FALSE(d.mButton1);
    EXPECT_FALSE(d.pButton1);
    EXPECT_EQ(d.edit10, "JO62RN");
}

TEST_F(LogEditScreenTest, RemarkOnlyRewritesTheQsoAndNoMasterData) {
    const std::string masters = ReadBytes(paths.stdPath);
    LogEditScreen d = Open();
    d.edit9 = "QSL via Buero";
    d.Button1Click();
    EXPECT_EQ(d.GetResult(), LogEditScreen::Result::Accepted);
    EXPECT_EQ(prompts.questions, 0);
    EXPECT_EQ(ReadBytes(paths.stdPath), masters);
    EXPECT_EQ(SavedQso(2).bemerkung.View(), "QSL via Buero");
    EXPECT_EQ(SavedQso(2).call.View(), "Q2");
    EXPECT_EQ(SavedQso(3).bemerkung.View(), "");
    EXPECT_EQ(currentQso.bemerkung.View(), "QSL via Buero");
}

// Each compared field alone is a change that asks; the locator is not compared.
TEST_F(LogEditScreenTest, EachMasterFieldAloneAsks) {
    struct Case {
        const char* what;
        void (*edit)(LogEditScreen&);
        int questions;
    };
    const Case cases[] = {
        {"locator", [](LogEditScreen& d) { d.edit2 = "JO40AA"; }, 0},
        {"name", [](LogEditScreen& d) { d.edit11 = "Otto"; }, 1},
        {"DOK", [](LogEditScreen& d) { d.edit12 = "D02"; }, 1},
        {"QTH", [](LogEditScreen& d) { d.edit13 = "Potsdam"; }, 1},
        {"YL", [](LogEditScreen& d) { d.yl = !d.yl; }, 1},
    };
    const std::string masters = ReadBytes(paths.stdPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.answers = {MasterDecision::Cancel};
        const int before = prompts.questions;
        LogEditScreen d = Open();
        c.edit(d);
        d.Button1Click();
        EXPECT_EQ(prompts.questions - before, c.questions);
    }
    EXPECT_EQ(ReadBytes(paths.stdPath), masters);
}

TEST_F(LogEditScreenTest, LetterCaseOfNameQthAndDokIsNoChange) {
    const std::string masters = ReadBytes(paths.stdPath);
    LogEditScreen d = Open();
    d.edit11 = "HANS";
    d.edit12 = "d01";
    d.edit13 = "berlin";
    d.Button1Click();
    EXPECT_EQ(prompts.questions, 0);
    EXPECT_EQ(ReadBytes(paths.stdPath), masters);
    EXPECT_EQ(SavedMaster(1).name.View(), "Hans");
}

TEST_F(LogEditScreenTest, NewMasterDataIsAppendedAsTheNextVariant) {
    prompts.answers = {MasterDecision::New};
    {
        LogEditScreen d = Open();
        d.edit11 = "Hans-Otto";
        d.edit2 = "JO50AC";
        d.Button1Click();
        EXPECT_EQ(prompts.questions, 1);
    }
    ASSERT_EQ(CountMasters(paths), 4);
    MasterRecord want = NumberedMaster(2);
    want.name = "Hans-Otto";
    want.locator = "JO50AC";
    want.variant = 2;
    want.datum = "17.05.2024";
    want.startTime = "14:35";
    EXPECT_EQ(Bytes(SavedMaster(3)), Bytes(want));
    EXPECT_EQ(SavedMaster(1).name.View(), "Hans");
    EXPECT_EQ(SavedQso(2).masterIndex.Get(), 3);
    EXPECT_EQ(SavedQso(2).masterVariant, 2);
    EXPECT_EQ(Open().label17, "4/2");
}

TEST_F(LogEditScreenTest, ChangedMasterDataOverwritesTheRecordInUse) {
    // The log clock with the station's offset, just after local midnight: yesterday's date.
    settings.utc = -2;
    clock.Set(DateToValue({2024, 5, 17}), TimeToValue({1, 10, 0, 0}));
    prompts.answers = {MasterDecision::Change};
    LogEditScreen d = Open();
    d.edit13 = "Potsdam";
    d.yl = true;
    MasterRecord want = SavedMaster(1);
    const std::string others = Bytes(SavedMaster(0)) + Bytes(SavedMaster(2));
    d.Button1Click();
    ASSERT_EQ(CountMasters(paths), 3);
    // The record keeps its call and variant and takes the fields and the clock's date and time.
    want.qth = "Potsdam";
    want.yl = true;
    want.datum = "16.05.2024";
    want.startTime = "23:10";
    EXPECT_EQ(Bytes(SavedMaster(1)), Bytes(want));
    EXPECT_EQ(Bytes(SavedMaster(0)) + Bytes(SavedMaster(2)), others);
    EXPECT_EQ(SavedQso(2).masterIndex.Get(), 1);
}

TEST_F(LogEditScreenTest, DecisionCancelledOrClosedWritesNoMasterDataButTheQso) {
    for (const MasterDecision answer : {MasterDecision::Cancel, MasterDecision::Closed}) {
        const std::string masters = ReadBytes(paths.stdPath);
        prompts.answers = {answer};
        LogEditScreen d = Open();
        d.edit11 = "Otto";
        d.edit4 = "55";
        d.Button1Click();
        EXPECT_EQ(d.GetResult(), LogEditScreen::Result::Accepted);
        EXPECT_EQ(ReadBytes(paths.stdPath), masters);
        EXPECT_EQ(SavedQso(2).rstReceived.View(), "55");
        EXPECT_EQ(SavedQso(2).masterIndex.Get(), 1);
    }
    EXPECT_EQ(prompts.questions, 2);
}

TEST_F(LogEditScreenTest, EveryFieldIsWrittenAndTheIndexKeepsTheOldCall) {
    const QsoRecord before = SavedQso(2);
    LogEditScreen d = Open();
    d.edit4 = "55";
    d.edit9 = "neu";
    d.qslAb = true;
    d.edit1 = "DL9NEW";
    d.edit3 = "599";
    d.edit5 = "23:59";
    d.edit14 = "00:10";
    d.edit6 = "31.12.2023";
    d.qrgSelected = 11;  // 40m
    d.modeSelected = 1;
    d.qslAn = true;
    d.pButton1 = true;
    d.edit10 = "JO62RN";
    d.edit2 = "";
    d.Button1Click();
    const QsoRecord q = SavedQso(2);
    EXPECT_EQ(q.call.View(), "DL9NEW");
    EXPECT_EQ(q.rstSent.View(), "599");
    EXPECT_EQ(q.startTime.View(), "23:59");
    EXPECT_EQ(q.timeKey.Get(), 2359);
    EXPECT_EQ(q.endTime.View(), "00:10");
    EXPECT_EQ(q.datum.View(), "31.12.2023");
    EXPECT_EQ(q.dateKey.Get(), 20231231);
    EXPECT_EQ(q.band.View(), "40m");
    EXPECT_EQ(q.bandIndex, 11);
    EXPECT_EQ(q.mode.View(), "CW");
    EXPECT_EQ(q.modeIndex, 1);
    EXPECT_TRUE(q.qslAn.Get());
    EXPECT_TRUE(q.portable.Get());
    EXPECT_EQ(q.ownLocator.View(), "JO62RN");
    EXPECT_EQ(q.locator.View(), "");
    EXPECT_EQ(q.qrb.Get(), 123);  // no locator: the distance is not recomputed
    EXPECT_EQ(ReadLogIndex(paths)[1].call.View(), "Q2");

    // Field by field against the record before the edit, so nothing else moved.
    QsoRecord want = before;
    want.call = "DL9NEW";
    want.locator = "";
    want.rstSent = "599";
    want.rstReceived = "55";
    want.startTime = "23:59";
    want.timeKey = 2359;
    want.endTime = "00:10";
    want.datum = "31.12.2023";
    want.dateKey = 20231231;
    want.band = "40m";
    want.bandIndex = 11;
    want.mode = "CW";
    want.modeIndex = 1;
    want.qslAn = true;
    want.qslAb = true;
    want.portable = true;
    want.mobile = false;
    want.bemerkung = "neu";
    want.ownLocator = "JO62RN";
    EXPECT_EQ(Bytes(q), Bytes(want));
}

TEST_F(LogEditScreenTest, EditIndexZeroRewritesTheLastQso) {
    editIndex = 0;
    LogEditScreen d = Open();
    d.edit9 = "last";
    d.Button1Click();
    EXPECT_EQ(SavedQso(3).bemerkung.View(), "last");
    EXPECT_EQ(SavedQso(2).bemerkung.View(), "");
}

TEST_F(LogEditScreenTest, UnrecognisedLocatorIsStoredWithoutDistance) {
    LogEditScreen d = Open();
    d.edit2 = "XYZ";
    d.Button1Click();
    EXPECT_EQ(SavedQso(2).locator.View(), "XYZ");
    EXPECT_EQ(SavedQso(2).qrb.Get(), 0);
    EXPECT_EQ(SavedQso(2).winkel.Get(), 0);
}

TEST_F(LogEditScreenTest, ShortDateIsStoredWithoutReadingPastIt) {
    LogEditScreen d = Open();
    d.edit6 = "1.5.24";
    d.Button1Click();
    EXPECT_EQ(SavedQso(2).datum.View(), "1.5.24");
    EXPECT_EQ(SavedQso(2).dateKey.Get(), DateKeyOf("1.5.24"));
}

// A field that cannot be stored stops "&OK" with the dialog open and nothing written: no
// master record, the QSO on disk and in memory as before; a corrected second "&OK" asks
// again and stores the QSO with its new master record as one change.
TEST_F(LogEditScreenTest, ConversionErrorsKeepTheDialogOpen) {
    struct Case {
        std::string field;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"time", "14.3", "'14.3' ist kein g\xFCltiger Integerwert"},
        {"time", "1x:30", "'1x:30' ist kein g\xFCltiger Integerwert"},
        {"qrb", "12a", "'12a' ist kein g\xFCltiger Integerwert"},
        {"band", "", "Bitte ein Band (QRG) ausw\xE4hlen."},
        {"mode", "", "Bitte eine Betriebsart (Mode) ausw\xE4hlen."},
    };
    int masters = CountMasters(paths);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field + " " + c.text);
        const std::string qsos = ReadBytes(paths.logPath);
        prompts.answers = {MasterDecision::New, MasterDecision::New};
        const int questions = prompts.questions;
        LogEditScreen d = Open();
        const std::string label = d.label17;
        d.edit11 = "Name " + std::to_string(masters);
        d.edit9 = "neu";
        d.edit2 = "";  // keeps the distance field as typed
        if (c.field == "time")
            d.edit5 = c.text;
        if (c.field == "qrb")
            d.edit7 = c.text;
        if (c.field == "band")
            d.qrgSelected = -1;
        if (c.field == "mode")
            d.modeSelected = -1;
        try {
            d.Button1Click();
            ADD_FAILURE() << "no error";
        } catch (const KestrelError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(d.GetResult(), LogEditScreen::Result::Open);
        EXPECT_EQ(CountMasters(paths), masters);
        EXPECT_EQ(ReadBytes(paths.logPath), qsos);
        EXPECT_EQ(currentQso.bemerkung.View(), "");
        EXPECT_EQ(d.label17, label);

        d.edit5 = "12:00";
        d.edit7 = "99";
        d.qrgSelected = 1;
        d.modeSelected = 0;
        d.Button1Click();
        EXPECT_EQ(prompts.questions, questions + 2);
        EXPECT_EQ(CountMasters(paths), ++masters);
        EXPECT_EQ(d.label17, std::to_string(masters) + "/2");
        EXPECT_EQ(SavedQso(2).masterIndex.Get(), masters - 1);
        EXPECT_EQ(SavedQso(2).bemerkung.View(), "neu");
        EXPECT_EQ(SavedQso(2).qrb.Get(), 99);
        // The next case starts from the stored QSO again.
        currentQso = SavedQso(2);
        currentQso.bemerkung = "";
        RewriteQso(paths, currentQso, 2, Durability::Unsynced);
        ReadMaster(paths, static_cast<std::uint16_t>(masters - 1), currentMaster);
        currentMaster.variant = 1;
    }
}

TEST_F(LogEditScreenTest, AbbrechenChangesNothing) {
    const std::string qsos = ReadBytes(paths.logPath);
    const std::string masters = ReadBytes(paths.stdPath);
    const QsoRecord before = currentQso;
    LogEditScreen d = Open();
    d.edit1 = "DL9NEW";
    d.edit11 = "Otto";
    d.Button2Click();
    EXPECT_EQ(d.GetResult(), LogEditScreen::Result::Cancelled);
    EXPECT_EQ(prompts.questions, 0);
    EXPECT_EQ(ReadBytes(paths.logPath), qsos);
    EXPECT_EQ(ReadBytes(paths.stdPath), masters);
    EXPECT_EQ(currentQso.call.View(), before.call.View());
}

}  // namespace
}  // namespace kestrel::test

namespace kestrel::test {
namespace {

// Another station changed the QSO or its master record while the dialog was open: "&OK" shows
// that change and writes nothing; a second "&OK" writes the dialog's version over it.
TEST_F(LogEditScreenTest, ChangeByAnotherStationIsShownNotOverwritten) {
    struct Case {
        const char* what;
        std::function<void()> otherStation;
        std::string shown;
    };
    const Case cases[] = {
        {"QSO",
         [&] {
             QsoRecord q = SavedQso(2);
             q.bemerkung = "von nebenan";
             RewriteQso(paths, q, 2, Durability::Unsynced);
         },
         "von nebenan"},
        {"Stammdaten",
         [&] {
             MasterRecord m{};
             ReadMaster(paths, 1, m);
             m.name = "Heinz";
             RewriteMaster(paths, m, 1, Durability::Unsynced);
         },
         "Heinz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        currentQso = SavedQso(2);
        ReadMaster(paths, 1, currentMaster);
        prompts.answers = {MasterDecision::Change, MasterDecision::Change};
        LogEditScreen d = Open();
        d.edit9 = "hier";
        d.edit11 = std::string("Otto ") + c.what;
        c.otherStation();
        const std::string qsos = ReadBytes(paths.logPath);
        const std::string masters = ReadBytes(paths.stdPath);
        try {
            d.Button1Click();
            ADD_FAILURE() << "overwritten without a word";
        } catch (const KestrelError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("anderen Arbeitsplatz"), std::string::npos) << message;
            EXPECT_NE(message.find(c.shown), std::string::npos) << message;
        }
        EXPECT_EQ(d.GetResult(), LogEditScreen::Result::Open);
        EXPECT_EQ(ReadBytes(paths.logPath), qsos);
        EXPECT_EQ(ReadBytes(paths.stdPath), masters);

        d.Button1Click();
        EXPECT_EQ(d.GetResult(), LogEditScreen::Result::Accepted);
        EXPECT_EQ(SavedQso(2).bemerkung.View(), "hier");
        EXPECT_EQ(SavedMaster(1).name.View(), std::string("Otto ") + c.what);
    }
}

}  // namespace
}  // namespace kestrel::test
