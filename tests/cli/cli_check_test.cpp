// kestrel-cli check [--repair], and the rollback every command does when it opens a log.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/config/station_settings.h"
#include "core/store/journal.h"
#include "core/store/log_transaction.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "support/change_in_progress.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::ReadBytes;
using test::RunCommand;
using test::ShellQuote;
using test::WriteBytes;

const std::string kCli = ShellQuote(KESTREL_CLI_PATH);

class CliCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteBytes(base.Path() / "Kestrel.ini", "[General]\nMyCall=DL1ABC\n");
        log = BuildLogPaths(base.Base(), "DL1ABC");
        MasterRecord m{};
        m.call = "OE3XYZ";
        m.variant = 1;
        AppendMaster(log, m, Durability::Unsynced);
        for (int n = 0; n < 3; ++n) {
            QsoRecord q{};
            q.call = "OE3XYZ";
            q.masterVariant = 1;
            SetQsoDate(q, "01.05.2026");
            AppendQso(log, q, Durability::Unsynced);
        }
    }
    test::CommandResult Run(const std::string& args) {
        return RunCommand(kCli + " " + args, base.Path().string());
    }
    test::TempBaseDir base;
    LogPaths log;
};

TEST_F(CliCheck, ReportsThenRepairsWhatTheFilesDetermine) {
    auto r = Run("check");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "QSOs: 3, Indexeinträge: 3, Stammsätze: 1\nDas Log ist in Ordnung.\n");

    const std::string index = ReadBytes(log.lidPath);
    const std::string qsos = ReadBytes(log.logPath);
    WriteBytes(log.lidPath, index.substr(0, 28));
    WriteBytes(log.logPath, qsos + std::string(77, 'x'));
    r = Run("check");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "QSOs: 3, Indexeinträge: 1, Stammsätze: 1\n"
              "DL1ABC.LOG endet mit einem unvollständigen Datensatz (77 Bytes).\n"
              "Im Index (DL1ABC.LID) fehlen die Einträge von 2 QSOs ab QSO 2; die "
              "Rufzeichensuche findet sie nicht.\n"
              "Mit \"kestrel-cli check --repair\" lässt sich das Reparierbare beheben.\n");
    EXPECT_EQ(ReadBytes(log.lidPath), index.substr(0, 28));

    r = Run("check --repair");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Repariert. Das Log ist jetzt in Ordnung.\n"), std::string::npos);
    EXPECT_NE(r.out.find("Der unvollständige Datensatz vom Dateiende ist in " + log.logPath +
                         ".REST aufbewahrt.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadBytes(log.logPath + ".REST"), std::string(77, 'x'));
    EXPECT_EQ(ReadBytes(log.lidPath), index);
    EXPECT_EQ(ReadBytes(log.logPath), qsos);
}

TEST_F(CliCheck, NeverDeletesAQsoItCannotSettle) {
    // A QSO pointing at a master record that is not there: only the operator can settle it.
    QsoRecord q{};
    q.call = "DL9ZZZ";
    q.masterIndex = 5;
    AppendQso(log, q, Durability::Unsynced);
    const std::string qsos = ReadBytes(log.logPath);
    const auto r = Run("check --repair");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Nicht reparierbar:\n  QSO 4 (DL9ZZZ) verweist auf Stammsatz 6, die "
                         "Stammdaten-Datei hat nur 1.\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadBytes(log.logPath), qsos);
}

TEST_F(CliCheck, EveryCommandRollsBackAnUnfinishedChangeFirst) {
    const std::string qsos = ReadBytes(log.logPath);
    const std::string index = ReadBytes(log.lidPath);
    JournalImage image;
    image.oldSizes = {static_cast<std::int64_t>(qsos.size()),
                      static_cast<std::int64_t>(index.size()), 574};
    IdentifyLog(log, image);
    WriteJournal(JournalPathOf(log), image);
    WriteBytes(log.logPath, qsos + std::string(488 * 2, 'N'));  // half an import

    const auto r = Run("status");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err,
              "kestrel-cli: Eine abgebrochene Änderung am Log wurde zurückgenommen; das Log ist "
              "auf dem Stand davor.\n");
    EXPECT_NE(r.out.find("Anzahl der Datensätze   3\n"), std::string::npos) << r.out;
    EXPECT_EQ(ReadBytes(log.logPath), qsos);
    EXPECT_FALSE(std::filesystem::exists(JournalPathOf(log)));
}

TEST_F(CliCheck, AJournalOfAnImportIntoANewLogLeavesThisLogAlone) {
    // A Log folder restored from a backup taken while an import created a log of this name.
    test::TempBaseDir elsewhere;
    const LogPaths fresh = BuildLogPaths(elsewhere.Base(), "DL1ABC");
    std::string journal;
    {
        LogTransaction change(fresh, Durability::Unsynced);
        QsoRecord q{};
        q.call = "SP1AAA";
        change.AppendQso(q);
        test::CommitPausedAt(
            change, IoCall::Write, fresh.logPath, [&] { journal = ReadBytes(JournalPathOf(fresh)); },
            test::AfterPause::Fail);
    }
    const std::string qsos = ReadBytes(log.logPath);
    const std::string index = ReadBytes(log.lidPath);
    WriteBytes(JournalPathOf(log), journal);

    const auto r = Run("status");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.rfind("kestrel-cli: Das Journal „" + JournalPathOf(log) +
                              "“ wird nicht angewendet: DL1ABC.LOG enthält ab Byte 0 nicht die "
                              "Daten der Änderung.\n",
                          0),
              0U)
        << r.err;
    EXPECT_NE(r.out.find("Anzahl der Datensätze   3\n"), std::string::npos) << r.out;
    EXPECT_EQ(ReadBytes(log.logPath), qsos);
    EXPECT_EQ(ReadBytes(log.lidPath), index);
    EXPECT_EQ(ReadBytes(JournalPathOf(log)), journal);
}

}  // namespace
}  // namespace kestrel
