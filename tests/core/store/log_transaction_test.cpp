// Two writers on one log, and a writer that loses its lock or dies mid-change: the numbers a
// change hands out are always those of the files as the last finished change left them, and a
// writer without its lock writes nothing that stays.

#include "core/store/log_transaction.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/common/codepage.h"
#include "core/config/station_settings.h"
#include "core/common/fault_injection.h"
#include "core/store/log_check.h"
#include "core/store/qso_file.h"
#include "support/log_state.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

QsoRecord Qso(const std::string& call) {
    QsoRecord q{};
    q.call = call;
    q.masterIndex = 0;
    q.masterVariant = 1;
    SetQsoDate(q, "01.02.2024");
    SetQsoStartTime(q, "12:00");
    return q;
}

// A log of one master record and count QSOs.
struct SmallLog {
    explicit SmallLog(int count) : paths(BuildLogPaths(dir.Base(), "DL1TST")) {
        LogTransaction change(paths, Durability::Unsynced);
        MasterRecord m{};
        m.call = "DL0XA";
        m.variant = 1;
        change.AppendMaster(m);
        for (int n = 0; n < count; ++n) {
            change.AppendQso(Qso("DL" + std::to_string(n % 10) + "AA"));
        }
        change.Commit();
    }
    test::TempBaseDir dir;
    LogPaths paths;
};

// Every QSO has its index entry, and nothing is torn or left over.
void ExpectWholeLog(const LogPaths& log, int qsos) {
    EXPECT_EQ(CountQsos(log), qsos);
    EXPECT_EQ(ReadLogIndex(log).size(), static_cast<std::size_t>(qsos));
    EXPECT_TRUE(CheckLog(log, CheckDepth::Full).Clean());
}

// Waits for the child and says whether it ended as expected.
bool ExitedWith(pid_t child, int code) {
    int status = -1;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == code;
}

TEST(LogTransactionTest, ASecondWriterWaitsForTheFirstAndNumbersAfterIt) {
    SmallLog log(40);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        int code = 1;
        try {
            LogTransaction change(log.paths, Durability::Unsynced);
            change.AppendQso(Qso("DL1FST"));
            (void)!::write(ready[1], "r", 1);
            ::usleep(300'000);  // the second writer is waiting for the lock meanwhile
            change.Commit();
            code = 0;
        } catch (...) {
        }
        ::_exit(code);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    {
        LogTransaction second(log.paths, Durability::Unsynced);
        EXPECT_EQ(second.QsoCount(), 41);
        EXPECT_EQ(second.AppendQso(Qso("DL2SND")), 41);
        second.Commit();
    }
    EXPECT_TRUE(ExitedWith(first, 0));
    QsoRecord q{};
    ReadQso(log.paths, 40, q);
    EXPECT_EQ(q.call.View(), "DL1FST");
    ReadQso(log.paths, 41, q);
    EXPECT_EQ(q.call.View(), "DL2SND");
    ExpectWholeLog(log.paths, 42);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(LogTransactionTest, AChangeLeftByAWriterThatDiedIsRolledBackBeforeTheCountsAreRead) {
    SmallLog log(40);
    const test::LogFiles before = test::SnapshotLog(log.paths);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        // Killed at its index entries: the master record and the QSOs are on disk already.
        SetIoObserver([&](IoCall call, const std::string& path) {
            if (call == IoCall::Write && path == log.paths.lidPath) {
                ::raise(SIGKILL);
            }
        });
        LogTransaction change(log.paths, Durability::Unsynced);
        MasterRecord m{};
        m.call = "DL9DIE";
        change.AppendMaster(m);
        change.AppendQso(Qso("DL9DIE"));
        change.AppendQso(Qso("DL9DIE"));
        change.Commit();
        ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    ASSERT_NE(test::SnapshotLog(log.paths), before);

    LogTransaction next(log.paths, Durability::Unsynced);
    EXPECT_EQ(next.RecoveryDone(), Recovery::RolledBack);
    EXPECT_EQ(next.QsoCount(), 40);
    EXPECT_EQ(next.MasterCount(), 1);
    EXPECT_EQ(next.AppendQso(Qso("DL2NXT")), 40);
    next.Commit();
    ExpectWholeLog(log.paths, 41);
}

TEST(LogTransactionTest, AWriterThatLosesItsLockAfterTheJournalUndoesItsChange) {
    SmallLog log(40);
    const test::LogFiles before = test::SnapshotLog(log.paths);
    // A sync tool puts its copy of the QSO file in place, just as the journal is being
    // written: the file this writer locked is no longer the log's.
    bool replaced = false;
    const IoObserver previous = SetIoObserver([&](IoCall call, const std::string& path) {
        if (call == IoCall::Write && path == JournalPathOf(log.paths) && !replaced) {
            replaced = true;
            std::filesystem::copy_file(log.paths.logPath, log.paths.logPath + ".sync");
            std::filesystem::rename(log.paths.logPath + ".sync", log.paths.logPath);
        }
    });
    try {
        LogTransaction change(log.paths, Durability::Unsynced);
        change.AppendQso(Qso("DL3LST"));
        change.Commit();
        ADD_FAILURE() << "committed without the lock";
    } catch (const LockLostError& e) {
        EXPECT_NE(Cp1252ToUtf8(e.what()).find("Das Log blieb unverändert."), std::string::npos)
            << Cp1252ToUtf8(e.what());
    }
    SetIoObserver(previous);
    EXPECT_TRUE(replaced);
    EXPECT_EQ(test::SnapshotLog(log.paths), before);
    EXPECT_FALSE(std::filesystem::exists(JournalPathOf(log.paths)));
}

}  // namespace
}  // namespace kestrel
