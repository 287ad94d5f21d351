// Several stations logging into one log: real processes saving and importing at full speed,
// a station waiting for another's lock, and the numbers each station shows following the file.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>

#include "core/common/codepage.h"
#include "core/interchange/adif_import.h"
#include "core/interchange/log_snapshot.h"
#include "core/logview/line_format.h"
#include "session_fixture.h"
#include "support/log_state.h"

namespace kestrel::test {
namespace {

// A call sign the input line takes as one: "DL", the station's digit, three letters from n.
std::string StationCall(int station, int n) {
    std::string call = "DL" + std::to_string(station);
    for (int i = 0; i < 3; ++i) {
        call += static_cast<char>('A' + n % 26);
        n /= 26;
    }
    return call;
}

class SharedLogTest : public SessionTest {
  protected:
    // Runs work(station) in one child process per station, all at once; each must end well.
    static void RunStations(int stations, const std::function<void(int)>& work) {
        std::vector<pid_t> children;
        for (int s = 0; s < stations; ++s) {
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // Waiting is allowed here; what is tested is that nothing is lost or torn.
                SetLockWait(std::chrono::seconds(60));
                try {
                    work(s);
                } catch (const std::exception& e) {
                    std::fprintf(stderr, "station %d: %s\n", s, e.what());
                    ::_exit(2);
                }
                ::_exit(0);
            }
            children.push_back(child);
        }
        for (const pid_t child : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
    }

    void ExpectEachCallOnce(const std::set<std::string>& expected, std::size_t others) {
        const std::vector<QsoRecord> qsos = ReadAllQsos(Paths());
        EXPECT_EQ(qsos.size(), expected.size() + others);
        std::multiset<std::string> calls;
        for (const QsoRecord& q : qsos) {
            calls.insert(q.call.Str());
        }
        for (const std::string& call : expected) {
            EXPECT_EQ(calls.count(call), 1U) << call;
        }
        ExpectConsistentLog(Paths());
    }
};

TEST_F(SharedLogTest, TwoThenFourStationsSavingAtFullSpeed) {
    Start();
    LogContact("DL1ABC", "Hans");
    constexpr int kSaves = 15;
    std::set<std::string> expected;
    for (const int stations : {2, 4}) {
        RunStations(stations, [&](int s) {
            Start();
            for (int n = 0; n < kSaves; ++n) {
                LogContact(StationCall(s, n + 26 * stations), "Op " + std::to_string(n));
                if (window->view.call != "") {
                    throw std::runtime_error("not saved");
                }
            }
        });
        for (int s = 0; s < stations; ++s) {
            for (int n = 0; n < kSaves; ++n) {
                expected.insert(StationCall(s, n + 26 * stations));
            }
        }
        ExpectEachCallOnce(expected, 1);
    }
}

TEST_F(SharedLogTest, FourImportsAtOnce) {
    Start();
    LogContact("DL1ABC", "Hans");
    constexpr int kQsos = 150;
    const LogPaths paths = Paths();
    RunStations(4, [&](int s) {
        std::string adif = "<EOH>\n";
        const auto field = [](const std::string& name, const std::string& value) {
            return "<" + name + ":" + std::to_string(value.size()) + ">" + value;
        };
        for (int n = 0; n < kQsos; ++n) {
            adif += field("CALL", StationCall(s, n)) + field("QSO_DATE", "20240518") +
                    field("TIME_ON", "1200") + field("BAND", "70cm") + field("MODE", "FM") +
                    field("NAME", "Op") + "<EOR>\n";
        }
        const ImportSummary summary = ImportAdif(paths, settings, adif);
        if (summary.imported != kQsos) {
            throw std::runtime_error("imported " + std::to_string(summary.imported));
        }
    });
    std::set<std::string> expected;
    for (int s = 0; s < 4; ++s) {
        for (int n = 0; n < kQsos; ++n) {
            expected.insert(StationCall(s, n));
        }
    }
    ExpectEachCallOnce(expected, 1);
}

TEST_F(SharedLogTest, AHeldLockMakesASaveWaitThenRefuse) {
    Start();
    LogContact("DL1ABC", "Hans");
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const LogLock lock = LogLock::Acquire(Paths());
        char c = 'x';
        (void)!::write(ready[1], &c, 1);
        (void)!::read(release[0], &c, 1);
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);

    const LogFiles before = SnapshotLog(Paths());
    const auto previousWait = SetLockWait(std::chrono::milliseconds(400));
    Enter("DL2XYZ");
    prompts.fieldChoice = FieldChoice::Name;
    Enter("Otto");
    const auto start = std::chrono::steady_clock::now();
    try {
        window->CreateLog();
        ADD_FAILURE() << "saved under another station's lock";
    } catch (const LogBusyError& e) {
        EXPECT_EQ(Cp1252ToUtf8(e.what()),
                  "Das Log wird gerade von einem anderen Arbeitsplatz geschrieben – bitte erneut "
                  "versuchen.");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    EXPECT_EQ(SnapshotLog(Paths()), before);
    EXPECT_EQ(window->view.call, "DL2XYZ");
    EXPECT_EQ(window->view.name, "Otto");
    EXPECT_EQ(window->view.qso, "2");

    (void)!::write(release[1], &c, 1);
    int status = 0;
    ::waitpid(holder, &status, 0);
    window->CreateLog();
    EXPECT_EQ(CountQsos(Paths()), 2);
    EXPECT_EQ(window->view.call, "");
    SetLockWait(previousWait);
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) {
        ::close(fd);
    }
}

// Two program instances on one log: every number comes from the file at the moment of saving.
TEST_F(SharedLogTest, NumbersFollowTheFileNotTheWindow) {
    MainWindow& a = Start();
    std::unique_ptr<MainWindow> other = std::make_unique<MainWindow>(dir.Base(), settings, clock,
                                                                     prompts, map);
    other->StartUp();
    other->ActivateMainWindow();
    const auto useStation = [&](std::unique_ptr<MainWindow>& w) { std::swap(window, w); };

    LogContact("DL1ABC", "Hans");  // station A: QSO 1, master record 0
    useStation(other);
    LogContact("DL2XYZ", "Otto");  // station B did not see QSO 1 being saved
    EXPECT_EQ(SavedQso(1).masterIndex.Get(), 1);
    EXPECT_EQ(window->view.qso, "3");
    EXPECT_EQ(window->view.allLabel1, " " + FormatSummaryLine(SavedQso(0), 1));
    EXPECT_EQ(window->view.allLabel2, " " + FormatSummaryLine(SavedQso(1), 2));
    EXPECT_EQ(Cp1252ToUtf8(window->view.panels[2]),
              "1 QSO von einem anderen Arbeitsplatz kam dazu.");
    useStation(other);

    // Station A: the lookup finds B's contact, the save takes the next number from the file.
    Enter("DL2XYZ");
    EXPECT_EQ(a.view.name, "Otto");
    EXPECT_EQ(a.view.panels[0], "QSOs: 1");
    a.CreateLog();
    EXPECT_EQ(SavedQso(2).call.View(), "DL2XYZ");
    EXPECT_EQ(SavedQso(2).masterIndex.Get(), 1);
    EXPECT_EQ(a.view.qso, "4");
    EXPECT_EQ(a.view.allLabel1, " " + FormatSummaryLine(SavedQso(1), 2));
    EXPECT_EQ(Cp1252ToUtf8(a.view.panels[2]), "1 QSO von einem anderen Arbeitsplatz kam dazu.");

    // A new station at A gets the next master record the file has, not one A counted.
    LogContact("DL3NEW", "Paul");
    EXPECT_EQ(SavedQso(3).masterIndex.Get(), 2);
    EXPECT_EQ(a.view.panels[2], "");
    ExpectConsistentLog(Paths());
}

}  // namespace
}  // namespace kestrel::test
