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

class CliInterchange : public ::testing::Test {
  protected:
    void SetUp() override {
        for (TempBaseDir* b : {&base, &other}) {
            std::filesystem::create_directory(b->Path() / "DLL");
            std::filesystem::copy_file(KESTREL_DLL_PATH, b->Path() / "DLL" / "KestrelDLL.so");
            WriteBytes(b->Path() / "Kestrel.ini",
                       "[General]\nMyCall=DL9XYZ\nMyDok=Z99\n[Logs]\nDL9XYZ=JO62QM\n");
        }
        const LogPaths log = BuildLogPaths(base.Base(), "DL9XYZ");
        MasterRecord m;
        m.call = "DL1ABC";
        m.name = "J\xFCrgen";  // Windows-1252
        m.variant = 1;
        AppendMaster(log, m, Durability::Unsynced);
        const char* times[] = {"19:00", "19:10", "19:20"};
        for (const char* time : times) {
            QsoRecord q;
            q.call = "DL1ABC";
            q.locator = "JO62QN";
            q.ownLocator = "JO62QM";
            SetQsoDate(q, "06.05.2026");
            SetQsoStartTime(q, time);
            q.band = "2m";
            q.bandIndex = 1;
            q.mode = "SSB";
            q.rstSent = "59";
            q.rstReceived = "59";
            AppendQso(log, q, Durability::Unsynced);
        }
    }
    std::string In(const TempBaseDir& b) const { return " --base " + ShellQuote(b.Base()) + " "; }

    TempBaseDir base;
    TempBaseDir other;
};

TEST_F(CliInterchange, ExportAdxAndImportItElsewhere) {
    const std::string file = (base.Path() / "mein log.adx").string();
    auto r = RunCommand(kCli + In(base) + "export-adif " + ShellQuote(file), "/");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Exportiert: 3 QSOs nach " + file + " (ADX)\n");
    EXPECT_NE(ReadBytes(file).find("<NAME_INTL>J\xC3\xBCrgen</NAME_INTL>"), std::string::npos);

    r = RunCommand(kCli + In(other) + "import-adif " + ShellQuote(file), "/");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Importiert: 3 von 3 QSOs, 1 neue Stammdatensätze\n"
              "Übersprungen (schon im Log oder doppelt in der Datei): 0\n"
              "Abgewiesen: 0\n");
    EXPECT_EQ(CountQsos(BuildLogPaths(other.Base(), "DL9XYZ")), 3);

    // The same file again: everything is already there.
    r = RunCommand(kCli + In(other) + "import-adif " + ShellQuote(file), "/");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Übersprungen (schon im Log oder doppelt in der Datei): 3"),
              std::string::npos);
}

TEST_F(CliInterchange, EdiForOneBand) {
    // Station keys from the [EDI] section, the command line over them.
    const std::string ini = ReadBytes(base.Path() / "Kestrel.ini");
    WriteBytes(base.Path() / "Kestrel.ini", ini + "[EDI]\nSPowe=50\nSAnte=Yagi\nPSect=SINGLE\n");
    const std::string file = (base.Path() / "contest.edi").string();
    auto r = RunCommand(kCli + In(base) +
                            "export-edi --band 2m --from '06.05.2026 19:05' --to 06.05.2026 "
                            "--header SPowe=750 --header stxeq='IC 9700' " +
                            ShellQuote(file),
                        "/");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("Exportiert: 2 QSOs (davon 1 doppelt)"), std::string::npos) << r.out;
    // Still empty, and asked for by the rules: named on stderr, the file is written anyway.
    EXPECT_NE(r.err.find("SRXEq (Empfänger), SAntH"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("SPowe"), std::string::npos) << r.err;
    const std::string edi = ReadBytes(file);
    EXPECT_TRUE(edi.starts_with("[REG1TEST;1]\r\n"));
    for (const char* line : {"PBand=145 MHz\r\n", "SPowe=750\r\n", "SAnte=Yagi\r\n",
                             "PSect=SINGLE\r\n", "STXEq=IC 9700\r\n"}) {
        EXPECT_NE(edi.find(line), std::string::npos) << line;
    }

    for (const char* bad : {"--header CToSc=1", "--header SPowe", "--header Leistung=5"}) {
        r = RunCommand(kCli + In(base) + "export-edi --band 2m " + bad + " " + ShellQuote(file),
                       "/");
        EXPECT_EQ(r.exitCode, 2) << bad;
        EXPECT_NE(r.err.find("--header"), std::string::npos) << bad << ": " << r.err;
    }
    EXPECT_NE(edi.find("[QSORecords;2]\r\n260506;1910;DL1ABC;1;59;001;59;;;JO62QN;"),
              std::string::npos);
}

TEST_F(CliInterchange, RefusalsAreClearAndWriteNothing) {
    struct Case {
        std::string args;
        const char* message;
        int exitCode;  // 2: the call itself is wrong; 1: the command failed
    };
    const std::string missing = (base.Path() / "fehlt.adi").string();
    const Case cases[] = {
        {"export-adif " + ShellQuote((base.Path() / "log.txt").string()), "Unbekannte Dateiendung", 2},
        {"export-edi --band 2m --from 6.5.2026 " + ShellQuote((base.Path() / "c.edi").string()),
         "--from '6.5.2026' ist kein Datum", 2},
        {"export-edi --band 20m " + ShellQuote((base.Path() / "c.edi").string()),
         "keinen UKW-Contest", 1},
        {"export-edi --band 70cm " + ShellQuote((base.Path() / "c.edi").string()),
         "Keine QSOs auf 70cm", 1},
        {"import-adif " + ShellQuote(missing), "E/A-Fehler", 1},
    };
    const std::string logBefore = ReadBytes(BuildLogPaths(base.Base(), "DL9XYZ").logPath);
    for (const Case& c : cases) {
        const auto r = RunCommand(kCli + In(base) + c.args, "/");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    EXPECT_FALSE(std::filesystem::exists(base.Path() / "log.txt"));
    EXPECT_FALSE(std::filesystem::exists(base.Path() / "c.edi"));
    EXPECT_EQ(ReadBytes(BuildLogPaths(base.Base(), "DL9XYZ").logPath), logBefore);
}

}  // namespace
}  // namespace kestrel
