// A save, an edit and an import cut short at every call that changes the log's files: by a
// failing call, by a process killed with SIGKILL, and by a power cut, which loses what was
// not flushed. The next opening of the log must find
// it exactly as before the change or exactly as after it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/interchange/adif_import.h"
#include "core/logview/log_edit_screen.h"
#include "core/session/log_commands.h"
#include "core/common/fault_injection.h"
#include "core/store/log_transaction.h"
#include "session_fixture.h"
#include "support/log_state.h"
#include "support/power_cut.h"

namespace kestrel::test {
namespace {

class CrashSafetyTest : public SessionTest {
  protected:
    // Runs op on the state arm prepares from the old files, cutting it short at each call in
    // turn; open is what the program does when it opens the log next.
    void ExpectAllOrNothing(const std::function<void()>& arm, const std::function<void()>& op,
                            const std::function<void()>& open) {
        const LogPaths paths = Paths();
        const LogFiles before = SnapshotLog(paths);
        arm();
        op();
        const LogFiles after = SnapshotLog(paths);
        ASSERT_NE(before, after);
        ExpectConsistentLog(paths);

        int faults = 0;
        for (int n = 1;; ++n) {
            RestoreLog(paths, before);
            arm();
            int calls = 0;
            bool threw = false;
            SetIoHook([&](IoCall) { return ++calls == n ? EIO : 0; });
            try {
                op();
            } catch (const KestrelError& e) {
                threw = true;
                // The operator learns that nothing of the change stayed.
                EXPECT_NE(Cp1252ToUtf8(e.what()).find("\nDas Log blieb unverändert."),
                          std::string::npos)
                    << e.what();
            }
            SetIoHook({});
            open();
            EXPECT_EQ(SnapshotLog(paths), threw ? before : after) << "call " << n << " failed";
            EXPECT_FALSE(std::filesystem::exists(JournalPathOf(paths)));
            if (calls < n) {
                break;
            }
            ++faults;
        }
        EXPECT_GE(faults, 5);

        int kills = 0;
        for (int n = 1;; ++n) {
            RestoreLog(paths, before);
            arm();
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                int calls = 0;
                SetIoHook([&](IoCall) {
                    if (++calls == n) {
                        ::raise(SIGKILL);
                    }
                    return 0;
                });
                try {
                    op();
                } catch (...) {
                    ::_exit(2);
                }
                ::_exit(0);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
            if (!killed) {
                ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
            open();
            const LogFiles now = SnapshotLog(paths);
            EXPECT_TRUE(now == before || now == after) << "killed at call " << n;
            EXPECT_FALSE(std::filesystem::exists(JournalPathOf(paths)));
            if (!killed) {
                EXPECT_EQ(now, after);
                break;
            }
            ++kills;
        }
        EXPECT_EQ(kills, faults);

        RestoreLog(paths, before);
        arm();
        EXPECT_EQ(ExpectPowerCutsLeaveOldOrNew(paths, op, open), faults);
    }

    // Opening the log as the program does at start-up; a change rolled back says so.
    void StartProgram() {
        const bool journalLeft = std::filesystem::exists(JournalPathOf(Paths()));
        Start();
        if (journalLeft) {
            const std::string& said = window->view.panels[2];
            EXPECT_TRUE(said == RecoveryMessage(Recovery::RolledBack) ||
                        said == RecoveryMessage(Recovery::TornJournalRemoved))
                << said;
        }
    }
};

TEST_F(CrashSafetyTest, SaveOfANewAndOfAChangedStation) {
    struct Case {
        const char* call;
        const char* name;
        MasterDecision answer;
    };
    const Case cases[] = {
        {"DL3NEW", "Paul", MasterDecision::New},     // new station: master, QSO, index entry
        {"DL1ABC", "Hans-Peter", MasterDecision::Change},  // master record rewritten in place
        {"DL1ABC", "Johann", MasterDecision::New},   // a further variant of a known station
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call + std::string(" ") + c.name);
        Start();
        LogContact("DL1ABC", "Hans");
        LogContact("DL2XYZ", "Otto");
        // A torn QSO at the end, as a program killed long ago left it: the save overwrites it,
        // and a rollback must bring back exactly these bytes.
        WriteBytes(Paths().logPath, ReadBytes(Paths().logPath) + std::string(100, '\x5A'));
        ExpectAllOrNothing(
            [&] {
                Start();
                prompts.masterAnswers = {c.answer};
                Enter(c.call);
                Enter("57");
                prompts.fieldChoice = FieldChoice::Name;
                Enter(c.name);
                prompts.fieldChoice = FieldChoice::None;
            },
            [&] { window->CreateLog(); }, [&] { StartProgram(); });
        RestoreLog(Paths(), {});
    }
}

TEST_F(CrashSafetyTest, EditWithANewOrAChangedMasterRecord) {
    for (const MasterDecision answer : {MasterDecision::New, MasterDecision::Change}) {
        SCOPED_TRACE(answer == MasterDecision::New ? "Neu" : "Ändern");
        Start();
        LogContact("DL1ABC", "Hans");
        LogContact("DL2XYZ", "Otto");
        std::unique_ptr<LogEditScreen> dialog;
        ExpectAllOrNothing(
            [&] {
                Start();
                ASSERT_TRUE(LastContestEdit1Click(*window));
                dialog = std::make_unique<LogEditScreen>(EditTargetOf(*window),
                                                         window->Settings(), clock, prompts);
                dialog->edit11 = "Otto Maier";
                dialog->edit9 = "korrigiert";
            },
            [&] {
                prompts.masterAnswers = {answer};
                dialog->Button1Click();
            },
            [&] { StartProgram(); });
        dialog.reset();
        RestoreLog(Paths(), {});
    }
}

TEST_F(CrashSafetyTest, ImportIsAllOrNothing) {
    Start();
    LogContact("DL1ABC", "Hans");
    std::string adif = "<EOH>\n";
    const auto field = [](const std::string& name, const std::string& value) {
        return "<" + name + ":" + std::to_string(value.size()) + ">" + value;
    };
    for (int i = 0; i < 40; ++i) {
        const std::string call = i % 4 == 0 ? "DL1ABC" : "DL" + std::to_string(i % 10) + "IM" +
                                                            std::string(1, char('A' + i % 26));
        adif += field("CALL", call) + field("QSO_DATE", "20240518") +
                field("TIME_ON", "10" + std::to_string(10 + i)) + field("BAND", "2m") +
                field("MODE", "SSB") + field("NAME", "Name " + std::to_string(i % 3)) + "<EOR>\n";
    }
    const LogPaths paths = Paths();
    WriteBytes(paths.logPath, ReadBytes(paths.logPath) + std::string(300, '\x11'));
    WriteBytes(paths.lidPath, ReadBytes(paths.lidPath) + std::string(5, '\x22'));
    const LogFiles before = SnapshotLog(paths);
    RestoreLog(paths, before);
    ExpectAllOrNothing([] {}, [&] { ImportAdif(paths, settings, adif); },
                       [&] { RecoverLog(paths); });
}

// An import into a log without record files creates all three: cut short anywhere, the log
// has either all of them complete or none.
TEST_F(CrashSafetyTest, ImportIntoANewLogIsAllOrNothing) {
    Start();
    const LogPaths paths = Paths();
    RestoreLog(paths, LogFiles{});
    std::string adif = "<EOH>\n";
    const auto field = [](const std::string& name, const std::string& value) {
        return "<" + name + ":" + std::to_string(value.size()) + ">" + value;
    };
    for (int i = 0; i < 12; ++i) {
        adif += field("CALL", "DL" + std::to_string(i % 4) + "NEW") + field("QSO_DATE", "20240518") +
                field("TIME_ON", "10" + std::to_string(10 + i)) + field("BAND", "2m") +
                field("MODE", "SSB") + "<EOR>\n";
    }
    ExpectAllOrNothing([] {}, [&] { ImportAdif(paths, settings, adif); },
                       [&] { RecoverLog(paths); });
}

}  // namespace
}  // namespace kestrel::test
