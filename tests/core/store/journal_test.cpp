// The journal and the lock of a log as other stations, sync tools and copied folders meet them:
// a journal is applied only to the files it was written for, a removed lock file lets nobody
// in, readers see only what is committed, and a file that cannot be written refuses a change
// before anything is touched.

#include "core/store/journal.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "core/common/codepage.h"
#include "core/config/station_settings.h"
#include "core/interchange/log_snapshot.h"
#include "core/common/fault_injection.h"
#include "core/store/log_check.h"
#include "core/store/log_transaction.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "core/store/qso_page.h"
#include "support/log_state.h"
#include "support/change_in_progress.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::ReadBytes;
using test::WriteBytes;

QsoRecord Qso(int n) {
    QsoRecord q{};
    q.call = "DL" + std::to_string(n % 10) + "X" + std::string(1, static_cast<char>('A' + n % 26));
    q.masterIndex = 0;
    q.masterVariant = 1;
    SetQsoDate(q, "01.02.2024");
    SetQsoStartTime(q, "12:0" + std::to_string(n % 10));
    return q;
}

std::vector<QsoRecord> Qsos(int from, int count) {
    std::vector<QsoRecord> qsos;
    for (int n = from; n < from + count; ++n) {
        qsos.push_back(Qso(n));
    }
    return qsos;
}

// A log of count QSOs and one master record, named DL1TST, in its own base folder.
struct Log {
    explicit Log(int count, const char* call = "DL1TST") : paths(BuildLogPaths(dir.Base(), call)) {
        if (count < 0) {
            return;
        }
        LogTransaction change(paths, Durability::Unsynced);
        MasterRecord m{};
        m.call = "DL0XA";
        m.variant = 1;
        change.AppendMaster(m);
        const std::vector<QsoRecord> qsos = Qsos(0, count);
        change.AppendQsos(qsos);
        change.Commit();
    }
    test::TempBaseDir dir;
    LogPaths paths;
};

// The journal an import into log writes before its first record: taken before the first QSO
// is written, the import then failing there.
std::string JournalOfAnImportInto(const LogPaths& log, int qsos) {
    LogTransaction change(log, Durability::Unsynced);
    const std::vector<QsoRecord> imported = Qsos(1000, qsos);
    change.AppendQsos(imported);
    std::string journal;
    test::CommitPausedAt(
        change, IoCall::Write, log.logPath, [&] { journal = ReadBytes(JournalPathOf(log)); },
        test::AfterPause::Fail);
    return journal;
}

std::string Utf8(const char* what) { return Cp1252ToUtf8(what); }

TEST(Journal, OneNotWrittenForTheseFilesIsRefusedAndTheLogStaysAsItIs) {
    Log fresh(-1);
    Log big(500);
    Log other(40, "DL2XYZ");
    Log own(40);
    struct Case {
        const char* what;
        std::function<std::string()> journal;
        const char* reason;
    };
    const Case cases[] = {
        {"an import into a new log", [&] { return JournalOfAnImportInto(fresh.paths, 3); },
         "DL1TST.LOG enthält ab Byte 0 nicht die Daten der Änderung"},
        {"an import into a log of 500 QSOs", [&] { return JournalOfAnImportInto(big.paths, 3); },
         "DL1TST.LOG ist mit 19520 Bytes kürzer als vor der Änderung (244000 Bytes)"},
        {"another log's journal", [&] { return JournalOfAnImportInto(other.paths, 3); },
         "es gehört zum Log DL2XYZ"},
        {"a complete journal with one byte changed",
         [&] {
             std::string j = JournalOfAnImportInto(own.paths, 3);
             j[j.size() / 2] ^= 0x20;
             return j;
         },
         "es ist beschädigt (seine Prüfsumme stimmt nicht)"},
        {"the previous version's journal",
         [&] { return std::string("KESTREL-JOURNAL 1\n") + std::string(40, '\0'); },
         "es stammt von einer älteren Programmversion"},
    };
    const test::LogFiles before = test::SnapshotLog(own.paths);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string journal = c.journal();
        ASSERT_EQ(test::SnapshotLog(own.paths), before);
        WriteBytes(JournalPathOf(own.paths), journal);
        const std::string expected = "Das Journal „" + Cp1252ToUtf8(JournalPathOf(own.paths)) +
                                     "“ wird nicht angewendet: " + c.reason;
        for (const auto& attempt : std::vector<std::function<void()>>{
                 [&] { RecoverLog(own.paths); },
                 [&] {
                     LogTransaction change(own.paths);
                     change.AppendQso(Qso(7));
                     change.Commit();
                 }}) {
            try {
                attempt();
                ADD_FAILURE() << "applied";
            } catch (const JournalRefusedError& e) {
                EXPECT_EQ(Cp1252ToUtf8(e.what()).substr(0, expected.size()), expected)
                    << Cp1252ToUtf8(e.what());
            }
            EXPECT_EQ(test::SnapshotLog(own.paths), before);
            EXPECT_EQ(ReadBytes(JournalPathOf(own.paths)), journal);
        }
        // Readers see the files as they are, untouched by a journal that is not theirs.
        EXPECT_EQ(CountQsos(own.paths), 40);
        EXPECT_FALSE(CheckLog(own.paths, CheckDepth::Full).changeInProgress);
        std::filesystem::remove(JournalPathOf(own.paths));
    }
}

TEST(Journal, OneOfThisLogsUnfinishedChangeIsRolledBackAlsoWhenTheFilesWereCopied) {
    Log own(40);
    const test::LogFiles before = test::SnapshotLog(own.paths);
    std::optional<std::string> journal;
    std::optional<test::LogFiles> halfDone;
    {
        LogTransaction change(own.paths, Durability::Unsynced);
        const std::vector<QsoRecord> imported = Qsos(100, 30);
        change.AppendQsos(imported);
        // The QSOs are written, their index entries not yet.
        test::CommitPausedAt(
            change, IoCall::Write, own.paths.lidPath,
            [&] {
                journal = ReadBytes(JournalPathOf(own.paths));
                halfDone = test::SnapshotLog(own.paths);
            },
            test::AfterPause::Fail);
    }
    // The same folder restored from a backup taken while the import ran: new inodes, same
    // bytes.
    Log copy(-1);
    test::RestoreLog(copy.paths, *halfDone);
    WriteBytes(JournalPathOf(copy.paths), *journal);
    EXPECT_EQ(RecoverLog(copy.paths), Recovery::RolledBack);
    EXPECT_EQ(test::SnapshotLog(copy.paths), before);
}

TEST(Journal, ReadersSeeOnlyWhatIsCommittedWhileAChangeIsWritten) {
    Log own(40);
    LogTransaction change(own.paths, Durability::Unsynced);
    MasterRecord m{};
    m.call = "DL9NEW";
    const std::vector<MasterRecord> masters(3, m);
    change.AppendMasters(masters);
    const std::vector<QsoRecord> imported = Qsos(100, 25);
    change.AppendQsos(imported);
    // Everything is written and flushed; only the journal's removal makes it count.
    const auto whileWritten = [&] {
        ASSERT_EQ(std::filesystem::file_size(own.paths.logPath), 65 * sizeof(QsoRecord));

        EXPECT_EQ(CountQsos(own.paths), 40);
        EXPECT_EQ(CountMasters(own.paths), 1);
        EXPECT_EQ(ReadLogIndex(own.paths).size(), 40U);
        std::size_t scanned = 0;
        ScanLogIndex(own.paths,
                     [&](std::span<const LogIndexRecord> block) { scanned += block.size(); });
        EXPECT_EQ(scanned, 40U);
        EXPECT_EQ(ReadAllQsos(own.paths).size(), 40U);
        EXPECT_EQ(ReadAllMasters(own.paths).size(), 1U);
        QsoRecord q{};
        ReadQso(own.paths, 45, q);
        EXPECT_EQ(q.call.View(), "");
        const std::int32_t numbers[] = {38, 39, 40, 41};
        QsoRecord page[4];
        EXPECT_EQ(ReadQsoPage(own.paths, numbers, page), 2U);
        EXPECT_EQ(page[2].call.View(), "");

        const LogCheckReport report = CheckLog(own.paths, CheckDepth::Full);
        EXPECT_TRUE(report.changeInProgress);
        EXPECT_FALSE(report.Repairable());
        EXPECT_EQ(report.qsoCount, 40);
        ASSERT_FALSE(report.Lines(own.paths).empty());
        EXPECT_EQ(Cp1252ToUtf8(report.Lines(own.paths).front()),
                  "Eine Änderung am Log ist im Gange (DL1TST.JNL); geprüft wurde der Stand davor, "
                  "repariert wird jetzt nichts.");
        // A reader's opening leaves the live change alone.
        EXPECT_EQ(RecoverLog(own.paths), Recovery::Busy);
    };
    test::CommitPausedAt(change, IoCall::Remove, JournalPathOf(own.paths), whileWritten,
                         test::AfterPause::Finish);
    EXPECT_EQ(CountQsos(own.paths), 65);
    EXPECT_EQ(CountMasters(own.paths), 4);
    EXPECT_FALSE(CheckLog(own.paths, CheckDepth::Full).changeInProgress);
}

TEST(Journal, ARemovedLockFileLetsNoSecondWriterIn) {
    Log own(40);
    int ready[2];
    int go[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(go), 0);
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        int status = 1;
        try {
            LogTransaction change(own.paths, Durability::Unsynced);
            const std::vector<QsoRecord> imported = Qsos(100, 300);
            change.AppendQsos(imported);
            // Waits half-way, its QSOs written, for the parent to remove the lock file.
            const bool done = test::CommitPausedAt(
                change, IoCall::Write, own.paths.lidPath,
                [&] {
                    char c = 'r';
                    (void)!::write(ready[1], &c, 1);
                    (void)!::read(go[0], &c, 1);
                },
                test::AfterPause::Finish);
            status = done ? 0 : 1;
        } catch (...) {
        }
        ::_exit(status);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    // What a person or a sync tool does to a lock file that looks stale.
    ASSERT_TRUE(std::filesystem::remove(LockPathOf(own.paths)));

    EXPECT_EQ(RecoverLog(own.paths), Recovery::Busy);
    const auto previousWait = SetLockWait(std::chrono::milliseconds(300));
    EXPECT_THROW(
        {
            LogTransaction second(own.paths);
            second.AppendQso(Qso(1));
            second.Commit();
        },
        LogBusyError);
    SetLockWait(previousWait);
    EXPECT_TRUE(std::filesystem::exists(JournalPathOf(own.paths)));

    (void)!::write(go[1], &c, 1);
    int status = -1;
    ASSERT_EQ(::waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(CountQsos(own.paths), 340);
    EXPECT_EQ(ReadLogIndex(own.paths).size(), 340U);
    EXPECT_TRUE(CheckLog(own.paths, CheckDepth::Full).Clean());
    for (const int fd : {ready[0], ready[1], go[0], go[1]}) {
        ::close(fd);
    }
}

TEST(Journal, AFileThatCannotBeWrittenRefusesTheChangeBeforeAnythingIsTouched) {
    struct Case {
        int qsos;
        bool device;  // the index a link to /dev/null, else a FIFO
    };
    for (const Case c : {Case{-1, false}, Case{40, false}, Case{40, true}}) {
        SCOPED_TRACE(std::to_string(c.qsos) + (c.device ? " /dev/null" : " FIFO"));
        Log own(c.qsos);
        std::filesystem::remove(own.paths.lidPath);
        const test::LogFiles before = test::SnapshotLog(own.paths);
        if (c.device) {
            std::filesystem::create_symlink("/dev/null", own.paths.lidPath);
        } else {
            ASSERT_EQ(::mkfifo(own.paths.lidPath.c_str(), 0644), 0);
        }
        try {
            LogTransaction change(own.paths);
            MasterRecord m{};
            m.call = "DL9NEW";
            change.AppendMaster(m);
            change.AppendQso(Qso(1));
            change.Commit();
            ADD_FAILURE() << "written";
        } catch (const IoError& e) {
            EXPECT_NE(Cp1252ToUtf8(e.what()).find(own.paths.lidPath), std::string::npos)
                << Cp1252ToUtf8(e.what());
        }
        EXPECT_FALSE(std::filesystem::exists(JournalPathOf(own.paths)));
        std::filesystem::remove(own.paths.lidPath);
        EXPECT_EQ(test::SnapshotLog(own.paths), before);
    }
}

TEST(Journal, ARewriteInPlaceOfARecordIsJournaledFirst) {
    // A record written over in place could be left half old, half new by a short write or a
    // power cut; with the journal first, the record's own write is not the change's first, and
    // when it fails the record is put back.
    Log own(40);
    const test::LogFiles before = test::SnapshotLog(own.paths);
    int writes = 0;
    const IoHook previous = SetIoHook([&](IoCall call) {
        return call == IoCall::Write && ++writes == 2 ? EIO : 0;
    });
    try {
        LogTransaction change(own.paths);
        QsoRecord q = Qso(5);
        q.qslAb.Set(true);
        ASSERT_TRUE(change.RewriteQso(5, q));
        change.Commit();
        ADD_FAILURE() << "the record was the change's only write";
    } catch (const IoError& e) {
        EXPECT_NE(Cp1252ToUtf8(e.what()).find("Das Log blieb unverändert."), std::string::npos)
            << Cp1252ToUtf8(e.what());
    }
    SetIoHook(previous);
    EXPECT_EQ(test::SnapshotLog(own.paths), before);
    EXPECT_FALSE(std::filesystem::exists(JournalPathOf(own.paths)));
}

TEST(Journal, ANewJournalNeverReplacesOneThere) {
    Log own(40);
    WriteBytes(JournalPathOf(own.paths), "left behind");
    JournalImage image;
    try {
        WriteJournal(JournalPathOf(own.paths), image);
        ADD_FAILURE() << "replaced";
    } catch (const IoError& e) {
        EXPECT_EQ(e.ErrorNumber(), EEXIST);
    }
    EXPECT_EQ(ReadBytes(JournalPathOf(own.paths)), "left behind");
}

TEST(Journal, AWriterWhoseLockFileWasRemovedStopsBeforeWriting) {
    // A log without a QSO file yet has only the lock file to hold its lock on.
    Log own(-1);
    LogTransaction change(own.paths);
    MasterRecord m{};
    m.call = "DL9NEW";
    change.AppendMaster(m);
    std::filesystem::remove(LockPathOf(own.paths));
    try {
        change.Commit();
        ADD_FAILURE() << "written without the lock";
    } catch (const LockLostError& e) {
        EXPECT_EQ(Cp1252ToUtf8(e.what()),
                  "Die Sperre des Logs ging verloren: die Datei „" + LockPathOf(own.paths) +
                      "“ wurde entfernt oder ersetzt, ein anderer Arbeitsplatz kann inzwischen "
                      "schreiben.");
    }
    EXPECT_FALSE(std::filesystem::exists(own.paths.stdPath));
    EXPECT_FALSE(std::filesystem::exists(JournalPathOf(own.paths)));
}

}  // namespace
}  // namespace kestrel
