#include <gtest/gtest.h>

#include <filesystem>

#include "core/config/station_settings.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::ReadBytes;
using test::RunCommand;
using test::ShellQuote;
using test::TempBaseDir;
using test::WriteBytes;

const std::string kCli = ShellQuote(KESTREL_CLI_PATH);

// A base directory as the program runs in: settings, log folder and the service library.
class CliBase : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(base.Path() / "DLL");
        std::filesystem::copy_file(KESTREL_DLL_PATH, base.Path() / "DLL" / "KestrelDLL.so");
        WriteBytes(base.Path() / "Kestrel.ini", "[General]\nMyCall=DL1ABC/P\n");
    }
    TempBaseDir base;
};

TEST_F(CliBase, StatusShowsCountsAndDates) {
    const LogPaths log = BuildLogPaths(base.Base(), "DL1ABC/P");
    for (const char* datum : {"01.05.2026", "02.05.2026", "17.06.2026"}) {
        QsoRecord q;
        q.call = "OE3XYZ";
        SetQsoDate(q, datum);
        AppendQso(log, q, Durability::Unsynced);
    }
    MasterRecord m;
    m.datum = "01.05.2026";
    AppendMaster(log, m, Durability::Unsynced);

    const auto r = RunCommand(kCli + " status", base.Path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Logbuch-Datei           DL1ABC-P.LOG\n"
              "Anzahl der Datensätze   3\n"
              "Erster Datensatz vom    01.05.2026\n"
              "Letzter Datensatz vom   17.06.2026\n"
              "Stammdaten-Datei        DL1ABC-P.STD\n"
              "Anzahl der Datensätze   1\n"
              "Erster Datensatz vom    01.05.2026\n"
              "Letzter Datensatz vom   01.05.2026\n");
}

TEST_F(CliBase, StatusOfANewLogAndWithoutSettings) {
    auto r = RunCommand(kCli + " --base " + ShellQuote(base.Base()) + " status", "/");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Anzahl der Datensätze   0\nErster Datensatz vom    \n"), std::string::npos)
        << r.out;

    std::filesystem::remove(base.Path() / "Kestrel.ini");
    r = RunCommand(kCli + " status", base.Path().string());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Keine Einstellungsdatei"), std::string::npos) << r.err;
}

std::string Rec(const std::string& key) {
    std::string r(20, '\0');
    r[0] = static_cast<char>(key.size());
    r.replace(1, key.size(), key);
    return r;
}

TEST_F(CliBase, SortCallIndexThroughTheLibrary) {
    const auto file = base.Path() / "calls.idx";
    WriteBytes(file, Rec("OE3XYZ") + Rec("DL1ABC") + Rec("9A1A"));
    auto r = RunCommand(kCli + " sort-call-index calls.idx", base.Path().string());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadBytes(file), Rec("9A1A") + Rec("DL1ABC") + Rec("OE3XYZ"));

    const std::string partial = Rec("B") + "xy";
    WriteBytes(file, partial);
    r = RunCommand(kCli + " sort-call-index calls.idx", base.Path().string());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("kein Vielfaches von 20 Bytes"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(file), partial);

    r = RunCommand(kCli + " sort-call-index nothere.idx", base.Path().string());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("E/A-Fehler 2"), std::string::npos) << r.err;

    std::filesystem::remove(base.Path() / "DLL" / "KestrelDLL.so");
    r = RunCommand(kCli + " sort-call-index calls.idx", base.Path().string());
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find("Dienstbibliothek"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kestrel
