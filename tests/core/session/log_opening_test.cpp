// Opening a log: a change left unfinished is rolled back and said so, and damage the files
// themselves can settle is offered for repair.

#include "core/common/codepage.h"
#include "core/store/journal.h"
#include "core/store/log_transaction.h"
#include "session_fixture.h"
#include "support/change_in_progress.h"
#include "support/log_state.h"

namespace kestrel::test {
namespace {

using LogOpeningTest = SessionTest;

// A QSO whose index entry never got written (a program killed between the two writes) is
// invisible to the call lookup until the repair the opening offers.
TEST_F(LogOpeningTest, AQsoWithoutIndexEntryIsOfferedForRepair) {
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "Ja" : "Nein");
        Start();
        LogContact("DL1ABC", "Hans");
        LogContact("DL2XYZ", "Otto");
        const std::string index = ReadBytes(Paths().lidPath);
        WriteBytes(Paths().lidPath, index.substr(0, 28));
        const LogFiles damaged = SnapshotLog(Paths());

        prompts.repairAnswer = accept;
        prompts.repairOffers.clear();
        Start();
        ASSERT_EQ(prompts.repairOffers.size(), 1U);
        EXPECT_NE(Cp1252ToUtf8(prompts.repairOffers[0]).find("fehlt der Eintrag von QSO 2"),
                  std::string::npos)
            << prompts.repairOffers[0];
        // The offer says what the repair will do, and nothing it will not.
        EXPECT_NE(Cp1252ToUtf8(prompts.repairOffers[0])
                      .find("Jetzt reparieren? Der fehlende Indexeintrag wird aus seinem QSO "
                            "ergänzt. Sonst wird nichts geändert"),
                  std::string::npos)
            << prompts.repairOffers[0];
        Enter("DL2XYZ");
        if (!accept) {
            EXPECT_EQ(SnapshotLog(Paths()), damaged);
            EXPECT_EQ(window->view.panels[2], "Neuer StammDatenSatz");
        } else {
            EXPECT_EQ(ReadBytes(Paths().lidPath), index);
            EXPECT_EQ(window->view.panels[0], "QSOs: 1");
            EXPECT_EQ(window->view.name, "Otto");
            window->CreateLog();
            EXPECT_EQ(CountMasters(Paths()), 2);  // the known station's record, not a new one
            ExpectConsistentLog(Paths());
            EXPECT_EQ(Cp1252ToUtf8(window->view.panels[2]), "");
        }
        RestoreLog(Paths(), {});
    }
}

TEST_F(LogOpeningTest, AnUnfinishedChangeIsRolledBackAndSaidSo) {
    Start();
    LogContact("DL1ABC", "Hans");
    const LogFiles before = SnapshotLog(Paths());
    // What a station killed in the middle of a save leaves: the journal, then half the writes.
    JournalImage image;
    image.oldSizes = {static_cast<std::int64_t>(before.log->size()),
                      static_cast<std::int64_t>(before.lid->size()),
                      static_cast<std::int64_t>(before.std->size())};
    IdentifyLog(Paths(), image);
    WriteJournal(JournalPathOf(Paths()), image);
    WriteBytes(Paths().logPath, *before.log + std::string(488, 'Q'));

    Start();
    EXPECT_EQ(SnapshotLog(Paths()), before);
    EXPECT_FALSE(std::filesystem::exists(JournalPathOf(Paths())));
    EXPECT_EQ(Cp1252ToUtf8(window->view.panels[2]),
              "Eine abgebrochene Änderung am Log wurde zurückgenommen; das Log ist auf dem Stand "
              "davor.");
    EXPECT_TRUE(prompts.repairOffers.empty());
    EXPECT_EQ(window->view.qso, "2");
}

TEST_F(LogOpeningTest, AWindowOpenedWhileAnotherStationWritesShowsTheLogBeforeItAndOffersNoRepair) {
    Start();
    LogContact("DL1ABC", "Hans");
    LogContact("DL2XYZ", "Otto");
    LogTransaction import(Paths(), Durability::Unsynced);
    QsoRecord q{};
    ReadQso(Paths(), 0, q);
    const std::vector<QsoRecord> imported(50, q);
    import.AppendQsos(imported);
    // The import's QSOs are written, their index entries not yet: a window opened now.
    test::CommitPausedAt(
        import, IoCall::Write, Paths().lidPath,
        [&] {
            prompts.repairOffers.clear();
            Start();
            EXPECT_TRUE(prompts.repairOffers.empty());
            EXPECT_EQ(window->view.qso, "3");
            EXPECT_TRUE(std::filesystem::exists(JournalPathOf(Paths())));
        },
        test::AfterPause::Finish);
}

TEST_F(LogOpeningTest, AFileLargerThanAnyLogIsNamedNotOfferedForRepair) {
    Start();
    LogContact("DL1ABC", "Hans");
    // A sparse file of 40 GB: a repair offer would count millions of QSOs without an entry.
    std::filesystem::resize_file(Paths().logPath, std::uintmax_t{40} << 30);
    prompts.repairOffers.clear();
    Start();
    EXPECT_TRUE(prompts.repairOffers.empty());
    EXPECT_NE(window->view.panels[2].find(Paths().logPath), std::string::npos)
        << window->view.panels[2];
}

}  // namespace
}  // namespace kestrel::test
