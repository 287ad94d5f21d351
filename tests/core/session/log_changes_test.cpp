// Each change a log undergoes, run as the program runs it and watched at every write: it
// writes only the files its entry in log_changes.h names, uses the journal exactly as the
// entry says, writes master records before QSOs before index entries, and a sidecar line
// before the QSO it belongs to.

#include "core/store/log_changes.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/interchange/adif_import.h"
#include "core/logview/log_edit_screen.h"
#include "core/logview/log_list.h"
#include "core/session/log_commands.h"
#include "core/station/contest_desk.h"
#include "core/station/wsjtx_logbook.h"
#include "core/station/wsjtx_support.h"
#include "core/common/fault_injection.h"
#include "core/store/journal.h"
#include "core/store/log_check.h"
#include "core/store/qso_extras.h"
#include "session_fixture.h"
#include "support/log_state.h"

namespace kestrel::test {
namespace {

class NoEditor final : public QsoEditor {
  public:
    void EditCurrentQso() override {}
};

// What one change wrote or cut, in order: the bit of each file, the path of a file on no list.
struct Watched {
    std::vector<std::uint8_t> writes;
    std::vector<std::string> unknown;
    bool journal = false;

    [[nodiscard]] std::uint8_t Bits() const {
        std::uint8_t bits = 0;
        for (const std::uint8_t b : writes) {
            bits = static_cast<std::uint8_t>(bits | b);
        }
        return bits;
    }
    [[nodiscard]] std::ptrdiff_t First(std::uint8_t bit) const {
        const auto it = std::find(writes.begin(), writes.end(), bit);
        return it == writes.end() ? -1 : it - writes.begin();
    }
};

Watched Watch(const LogPaths& log, const std::function<void()>& change) {
    const std::map<std::string, std::uint8_t> files = {
        {log.logPath, kQsoFileBit},
        {log.lidPath, kIndexFileBit},
        {log.stdPath, kMasterFileBit},
        {QsoExtrasPath(log), kSidecarBit},
        {KeptAsidePath(log, LogFile::Qso), kKeptAsideBit},
        {KeptAsidePath(log, LogFile::Index), kKeptAsideBit},
        {KeptAsidePath(log, LogFile::Master), kKeptAsideBit},
    };
    Watched seen;
    const IoObserver previous = SetIoObserver([&](IoCall call, const std::string& path) {
        if (call != IoCall::Write && call != IoCall::Truncate) {
            return;
        }
        if (path == JournalPathOf(log)) {
            seen.journal = true;
        } else if (const auto it = files.find(path); it != files.end()) {
            seen.writes.push_back(it->second);
        } else {
            seen.unknown.push_back(path);
        }
    });
    change();
    SetIoObserver(previous);
    return seen;
}

class LogChangesTest : public SessionTest {};

TEST_F(LogChangesTest, EachChangeWritesWhatItsEntrySaysInTheOrderReadersNeed) {
    Start();
    LogContact("DL1ABC", "Hans");
    LogContact("DL2XYZ", "Otto");
    const LogPaths log = Paths();
    ContestDesk desk(dir.Base(), log, "JO62QM");
    NoEditor editor;
    DigitalLogbook book;

    struct Case {
        const char* what;
        LogChange change;
        std::function<void()> run;
        std::uint8_t writes;  // what this run of the change writes
        bool journal;         // for a change whose journal depends on its writes
    };
    const Case cases[] = {
        {"F12 in a contest, new station", LogChange::Save,
         [&] {
             window->contest = &desk;
             Enter("#Aktivitaet");
             prompts.masterAnswers = {MasterDecision::New};
             LogContact("DL3NEW", "Paul");
             window->contest = nullptr;
         },
         kSidecarBit | kMasterFileBit | kQsoFileBit | kIndexFileBit, true},
        {"F12 with the master data changed", LogChange::Save,
         [&] {
             prompts.masterAnswers = {MasterDecision::Change};
             LogContact("DL1ABC", "Hans-Peter");
         },
         kMasterFileBit | kQsoFileBit | kIndexFileBit, true},
        {"WSJT-X, new call", LogChange::SaveFromWsjtx,
         [&] {
             book.Receive(QsoLoggedOf(
                 {"SP3XYZ", "JO82", 144'174'300, "FT8", "-12", "-07", {2024, 5, 17, 18, 29, 45},
                  "Jurek"}));
             ASSERT_EQ(book.SaveWaiting(log, settings).size(), 1U);
         },
         kSidecarBit | kMasterFileBit | kQsoFileBit | kIndexFileBit, true},
        {"edit with a new master record", LogChange::Edit,
         [&] {
             ASSERT_TRUE(LastContestEdit1Click(*window));
             LogEditScreen dialog(EditTargetOf(*window), window->Settings(), clock, prompts);
             dialog.edit11 = "Otto Maier";
             prompts.masterAnswers = {MasterDecision::New};
             dialog.Button1Click();
         },
         kMasterFileBit | kQsoFileBit, true},
        {"QSL mark", LogChange::QslMark,
         [&] {
             LogList list = LogBearbeiten1Click(*window, editor);
             list.Button8Click();
             list.LineClick(0);
         },
         kQsoFileBit, true},
        {"repair of a torn QSO", LogChange::Repair,
         [&] {
             WriteBytes(log.logPath, ReadBytes(log.logPath) + std::string(100, '\x5A'));
             RepairLog(log);
         },
         kKeptAsideBit | kQsoFileBit, true},
        {"repair of one index entry", LogChange::Repair,
         [&] {
             const std::string lid = ReadBytes(log.lidPath);
             WriteBytes(log.lidPath, lid.substr(0, lid.size() - sizeof(LogIndexRecord)));
             RepairLog(log);
         },
         kIndexFileBit, false},
        {"import", LogChange::Import,
         [&] {
             const std::string adif =
                 "<EOH>\n" + AdifField("CALL", "DL4IMP") + AdifField("QSO_DATE", "20240518") +
                 AdifField("TIME_ON", "1010") + AdifField("BAND", "2m") +
                 AdifField("MODE", "SSB") + "<EOR>\n" + AdifField("CALL", "DL1ABC") +
                 AdifField("QSO_DATE", "20240518") + AdifField("TIME_ON", "1020") +
                 AdifField("BAND", "2m") + AdifField("MODE", "SSB") + "<EOR>\n";
             ImportAdif(log, settings, adif);
         },
         kMasterFileBit | kQsoFileBit | kIndexFileBit, true},
        {"sidecar line", LogChange::SidecarAppend,
         [&] {
             QsoExtras extras;
             extras.fields["SRX"] = "7";
             AppendQsoExtras(log, 0, SavedQso(0), extras);
         },
         kSidecarBit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LogChangeFacts& facts = FactsOf(c.change);
        const Watched seen = Watch(log, c.run);
        EXPECT_EQ(seen.unknown, std::vector<std::string>{});
        EXPECT_EQ(seen.Bits(), c.writes);
        EXPECT_EQ(seen.Bits() & ~facts.mayWrite, 0) << "a file its entry does not name";
        const bool journal = facts.journal == JournalUse::Always ||
                             (facts.journal == JournalUse::WhenCutOrSeveralWrites && c.journal);
        EXPECT_EQ(seen.journal, journal);
        // (7) Masters, then QSOs, then index entries.
        std::vector<std::uint8_t> records;
        std::copy_if(seen.writes.begin(), seen.writes.end(), std::back_inserter(records),
                     [](std::uint8_t b) {
                         return b == kMasterFileBit || b == kQsoFileBit || b == kIndexFileBit;
                     });
        const auto rank = [](std::uint8_t b) {
            return b == kMasterFileBit ? 0 : b == kQsoFileBit ? 1 : 2;
        };
        const auto before = [&](std::uint8_t a, std::uint8_t b) { return rank(a) < rank(b); };
        EXPECT_TRUE(std::is_sorted(records.begin(), records.end(), before))
            << "record files written out of order";
        if (seen.First(kSidecarBit) >= 0 && seen.First(kQsoFileBit) >= 0) {
            EXPECT_LT(seen.First(kSidecarBit), seen.First(kQsoFileBit))
                << "the sidecar line is not on disk before its QSO";
        }
        ExpectConsistentLog(log);
        EXPECT_FALSE(std::filesystem::exists(JournalPathOf(log)));
    }
}

}  // namespace
}  // namespace kestrel::test
