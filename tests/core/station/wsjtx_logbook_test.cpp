// Contacts from WSJT-X into the log: each exactly once whatever arrives how often and in which
// order, in UTC, saved like F12 without its questions, and never lost to another station's
// lock. The window's typed fields are the operator's and stay as they are.

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

#include "core/common/codepage.h"
#include "core/session/session_fixture.h"
#include "core/station/wsjtx_logbook.h"
#include "core/station/wsjtx_support.h"
#include "core/store/journal.h"

namespace kestrel::test {
namespace {

const SentContact kSp3{"SP3XYZ", "JO82", 144'174'300, "FT8", "-12", "-07", {2024, 5, 17, 18, 29, 45},
                       "Jurek"};

class WsjtxLogbookTest : public SessionTest {
  protected:
    // Hands the messages over as the listener would and saves what waits after each one, the
    // way the window's timer does.
    void Arrive(const std::vector<wsjtx::Message>& messages) {
        for (const wsjtx::Message& m : messages) {
            book.Receive(m);
            for (const LoggedDigitalContact& logged : book.SaveWaiting(Paths(), settings)) {
                window->ShowQsoSavedBeside(logged.qso, logged.recordNumber, logged.countBefore);
            }
        }
    }

    DigitalLogbook book;
};

TEST_F(WsjtxLogbookTest, BothMessagesOfAContactMakeOneQsoInAnyOrderAndRepeat) {
    const wsjtx::Message logged = QsoLoggedOf(kSp3);
    const wsjtx::Message adif = LoggedAdifOf(kSp3);
    const struct {
        const char* what;
        std::vector<wsjtx::Message> messages;
    } cases[] = {
        {"QSO logged, then ADIF", {logged, adif}},
        {"ADIF, then QSO logged", {adif, logged}},
        {"the same datagram twice", {logged, logged, adif, adif}},
        {"ADIF alone", {adif}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(dir.Path() / "Log");
        std::filesystem::create_directory(dir.Path() / "Log");
        Start();
        Arrive(c.messages);
        ASSERT_EQ(CountQsos(Paths()), 1);
        ASSERT_EQ(CountMasters(Paths()), 1);
        const QsoRecord q = SavedQso(0);
        EXPECT_EQ(q.call.Str(), "SP3XYZ");
        EXPECT_EQ(q.datum.Str(), "17.05.2024");
        EXPECT_EQ(q.startTime.Str(), "18:29");
        EXPECT_EQ(q.band.Str(), "2m");
        EXPECT_EQ(q.bandIndex, 1);
        EXPECT_EQ(q.mode.Str(), "Digi");
        EXPECT_EQ(q.rstSent.Str(), "-12");
        EXPECT_EQ(q.rstReceived.Str(), "-07");
        EXPECT_EQ(q.locator.Str(), "JO82");
        // JO62QM (13.375 E, 52.521 N) to the centre of square JO82 (17 E, 52.5 N).
        EXPECT_EQ(q.qrb.Get(), 245);
        EXPECT_EQ(q.winkel.Get(), 89);
        EXPECT_EQ(q.ownLocator.Str(), "JO62QM");
        EXPECT_EQ(SavedMaster(0).call.Str(), "SP3XYZ");
        EXPECT_EQ(q.masterIndex.Get(), 0);
        EXPECT_EQ(q.masterVariant, 1);
        EXPECT_EQ(window->view.qso, "2");
        EXPECT_NE(window->view.allLabel2.find("SP3XYZ"), std::string::npos);
    }
}

TEST_F(WsjtxLogbookTest, ContactsTheLogHoldsAreNotSavedAgainEvenMuchLater) {
    Start();
    Arrive({QsoLoggedOf(kSp3)});
    // A new listener (the program restarted) meets the second message minutes later.
    DigitalLogbook later;
    later.Receive(LoggedAdifOf(kSp3));
    EXPECT_TRUE(later.SaveWaiting(Paths(), settings).empty());
    EXPECT_EQ(CountQsos(Paths()), 1);
    EXPECT_NE(Cp1252ToUtf8(later.Note()).find("schon im Log"), std::string::npos);
}

TEST_F(WsjtxLogbookTest, TheSameCallAgainIsASecondContactWithTheKnownMasterRecord) {
    Start();
    LogContact("SP3XYZ", "Jurek");  // by hand, earlier
    LogContact("OK1KT", "Karel");
    // The operator is in the middle of the next contact.
    Enter("DL9OPR");
    prompts.fieldChoice = FieldChoice::Name;
    Enter("Otto");
    const MainWindowView typed = window->view;
    const int questionsBefore = prompts.masterQuestions;

    SentContact again = kSp3;
    again.name = "Jerzy";  // F12 would ask about the changed name
    Arrive({QsoLoggedOf(again), LoggedAdifOf(again)});
    SentContact third = kSp3;
    third.on.minute = 58;
    third.name = "";
    Arrive({LoggedAdifOf(third)});

    ASSERT_EQ(CountQsos(Paths()), 4);
    EXPECT_EQ(CountMasters(Paths()), 2);
    EXPECT_EQ(SavedQso(2).masterIndex.Get(), 0);
    EXPECT_EQ(SavedQso(2).masterVariant, 1);
    EXPECT_EQ(SavedQso(3).startTime.Str(), "18:58");
    EXPECT_EQ(SavedMaster(0).name.Str(), "Jurek");
    EXPECT_EQ(prompts.masterQuestions, questionsBefore);
    EXPECT_EQ(window->view.call, typed.call);
    EXPECT_EQ(window->view.name, "Otto");
    EXPECT_EQ(window->view.zeit, typed.zeit);
    EXPECT_EQ(window->view.qso, "5");
    EXPECT_NE(window->view.allLabel1.find("18:29"), std::string::npos);
    EXPECT_NE(window->view.allLabel2.find("18:58"), std::string::npos);

    // The operator's own contact still saves as the next number.
    window->CreateLog();
    EXPECT_EQ(CountQsos(Paths()), 5);
    EXPECT_EQ(SavedQso(4).call.Str(), "DL9OPR");
    EXPECT_EQ(window->view.panels[2], "");
}

// The exact mode kept beside the log tells two contacts of one minute apart; a digital QSO
// typed by hand has none and counts as the reported one.
TEST_F(WsjtxLogbookTest, TheExactModeTellsContactsOfOneMinuteApart) {
    Start();
    SentContact msk = kSp3;
    msk.mode = "MSK144";
    Arrive({QsoLoggedOf(kSp3), QsoLoggedOf(msk), LoggedAdifOf(msk), LoggedAdifOf(kSp3)});
    EXPECT_EQ(CountQsos(Paths()), 2);

    Enter("OK1KT");
    Enter("18:40");
    window->view.modeBox.selected = 4;  // Digi
    window->CreateLog();
    ASSERT_EQ(CountQsos(Paths()), 3);
    SentContact typed = kSp3;
    typed.call = "OK1KT";
    typed.on.minute = 40;
    Arrive({QsoLoggedOf(typed)});
    EXPECT_EQ(CountQsos(Paths()), 3);
}

TEST_F(WsjtxLogbookTest, KnownCallWithAnotherNameSaysTheMasterRecordStays) {
    Start();
    LogContact("SP3XYZ", "Jurek");
    SentContact again = kSp3;
    again.name = "Jerzy";
    book.Receive(QsoLoggedOf(again));
    const auto saved = book.SaveWaiting(Paths(), settings);
    ASSERT_EQ(saved.size(), 1U);
    EXPECT_EQ(Cp1252ToUtf8(saved[0].note),
              "WSJT-X: SP3XYZ 2m FT8 18:29 geloggt; Stammdaten unverändert (Name \"Jerzy\" nicht "
              "übernommen)");
}

// JTDX marks its UTC times as local time; the log's hour offset is not applied to them again.
TEST_F(WsjtxLogbookTest, ATimeWithoutZoneIsUtcWhateverTheLogsOffset) {
    settings.utc = 2;
    Start();
    Arrive({QsoLoggedOf(kSp3, /*local time*/ 0)});
    ASSERT_EQ(CountQsos(Paths()), 1);
    EXPECT_EQ(SavedQso(0).startTime.Str(), "18:29");
    EXPECT_EQ(SavedQso(0).endTime.Str(), "18:30");
    // The ADIF of the same contact (UTC by definition) is the same contact.
    Arrive({LoggedAdifOf(kSp3)});
    EXPECT_EQ(CountQsos(Paths()), 1);
}

TEST_F(WsjtxLogbookTest, ModesBandsAndLocatorsAsTheLogHoldsThem) {
    Start();
    const struct {
        SentContact sent;
        const char* band;
        const char* locator;
    } cases[] = {
        {{"OK1KT", "JN79", 50'313'500, "FT8", "-03", "+02", {2024, 5, 17, 9, 0, 0}, ""}, "6m", "JN79"},
        {{"G4ABC", "IO91VL", 144'360'000, "MSK144", "26", "27", {2024, 5, 17, 9, 5, 0}, ""}, "2m",
         "IO91VL"},
        {{"PA0Q", "jo22", 1'296'110'000, "Q65", "-20", "-21", {2024, 5, 17, 9, 10, 0}, ""}, "23cm",
         "JO22"},
        // RR73 ends an FT8 exchange; it is no square.
        {{"F5XY", "RR73", 144'174'000, "FT4", "-01", "-02", {2024, 5, 17, 9, 15, 0}, ""}, "2m", ""},
    };
    for (const auto& c : cases) {
        Arrive({QsoLoggedOf(c.sent), LoggedAdifOf(c.sent)});
    }
    ASSERT_EQ(CountQsos(Paths()), 4);
    for (std::uint16_t i = 0; i < 4; ++i) {
        const QsoRecord q = SavedQso(i);
        EXPECT_EQ(q.band.Str(), cases[i].band) << i;
        EXPECT_EQ(q.locator.Str(), cases[i].locator) << i;
        EXPECT_EQ(q.mode.Str(), "Digi") << i;
        EXPECT_EQ(q.rstSent.Str(), cases[i].sent.sent) << i;
        EXPECT_EQ(q.qrb.Get() == 0, cases[i].locator[0] == '\0') << i;
    }
}

TEST_F(WsjtxLogbookTest, MessagesThatCannotBeAContactSayWhy) {
    Start();
    SentContact noBand = kSp3;
    noBand.hz = 7'074'000;  // 40m, not a band of a VHF log
    SentContact noCall = kSp3;
    noCall.call = "<...>";
    for (const SentContact& c : {noBand, noCall}) {
        Arrive({QsoLoggedOf(c)});
        EXPECT_NE(Cp1252ToUtf8(book.Note()).find("nicht geloggt"), std::string::npos);
        EXPECT_EQ(book.Waiting(), 0U);
    }
    EXPECT_EQ(CountQsos(Paths()), 0);
}

TEST_F(WsjtxLogbookTest, AContactWaitsWhileAnotherStationHoldsTheLock) {
    Start();
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // Ends with the test process at the latest, should the test stop half-way.
        ::close(release[1]);
        const LogLock lock = LogLock::Acquire(Paths());
        char c = 'x';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    book.Receive(QsoLoggedOf(kSp3));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(book.SaveWaiting(Paths(), settings).empty());
    // The window's thread is not held up by the other station.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(book.Waiting(), 1U);
    EXPECT_EQ(Cp1252ToUtf8(book.Note()),
              "WSJT-X: Log von anderem Arbeitsplatz gesperrt, 1 QSO wartet");
    EXPECT_EQ(CountQsos(Paths()), 0);
    // The last round before the program ends waits as F12 does, then names what still waits.
    const auto previousWait = SetLockWait(std::chrono::milliseconds(300));
    EXPECT_TRUE(book.SaveWaitingForLock(Paths(), settings).empty());
    SetLockWait(previousWait);
    EXPECT_EQ(book.Waiting(), 1U);
    EXPECT_EQ(book.WaitingList(), "SP3XYZ 2m FT8 18:29");

    (void)!::write(release[1], &c, 1);
    int status = 0;
    ::waitpid(holder, &status, 0);
    EXPECT_EQ(book.SaveWaiting(Paths(), settings).size(), 1U);
    EXPECT_EQ(CountQsos(Paths()), 1);
    EXPECT_EQ(book.Waiting(), 0U);
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) {
        ::close(fd);
    }
}

}  // namespace
}  // namespace kestrel::test
