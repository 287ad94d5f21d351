#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/config/station_settings.h"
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
const std::filesystem::path kShippedDatabases =
    std::filesystem::path(KESTREL_SOURCE_DIR) / "data" / "DatenBanken";

// A base directory with settings, the service library and the shipped databases.
class CliLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(base.Path() / "DLL");
        std::filesystem::copy_file(KESTREL_DLL_PATH, base.Path() / "DLL" / "KestrelDLL.so");
        std::filesystem::copy(kShippedDatabases, base.Path() / "DatenBanken");
        WriteBytes(base.Path() / "Kestrel.ini", "[General]\nMyCall=DL1ABC\n");
    }
    test::CommandResult Run(const std::string& args) {
        return RunCommand(kCli + " " + args, base.Path().string());
    }
    TempBaseDir base;
};

TEST_F(CliLookup, DxccOfRealCallsFromTheShippedDatabase) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DL1ABC", "Fed. Rep. of Germany"},
        {"OE3XYZ", "Austria"},
        {"HB9ABC", "Switzerland"},
        {"G4ABC", "England"},
        {"F6ABC", "France"},
        {"9A1A", "Croatia"},
        {"4X1AB", "Israel"},
        {"VK2ABC", "Australia"},
        {"JA1ABC", "Japan"},
        {"KH6XYZ", "Hawaii"},
        {"ea8/dl1abc", "Canary Islands"},
        {"GM4ABC", "Scotland"},
        {"HB0/DL1ABC", "Liechtenstein"},
        {"W1AW", "United States of America"},
    };
    for (const auto& [call, country] : cases) {
        const auto r = Run("dxcc " + ShellQuote(call));
        EXPECT_EQ(r.exitCode, 0) << call << r.err;
        EXPECT_EQ(r.out, "Land: " + country + "\n") << call;
    }
}

TEST_F(CliLookup, DxccAndDokSayWhenNothingMatches) {
    auto r = Run("dxcc QQ1ABC");  // Q is no country's prefix
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Kein Land für QQ1ABC"), std::string::npos) << r.out;
    r = Run("dok Q99");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.out.find("Kein OV für Q99"), std::string::npos) << r.out;
    std::filesystem::remove_all(base.Path() / "DatenBanken");
    r = Run("dxcc DL1ABC");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Kestrel.dxcc fehlt"), std::string::npos) << r.err;
}

TEST_F(CliLookup, DokShowsTheLastMatchingExampleClub) {
    auto r = Run("dok b01");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "OV: Beispiel: OV Beispielhausen\n");
    r = Run("dok B1");  // B1 also begins the lines of B10 and B19
    EXPECT_EQ(r.out, "OV: Beispiel: OV Irgendwo\n");
}

TEST_F(CliLookup, ClassifyNamesEachWordAndCompletesDates) {
    const auto r = Run("classify DL1ABC jn49aa 59 12:30 B01 '#Fieldday' Hans 24.12.50 '12.3.2001'");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "DL1ABC         CallSign\n"
              "jn49aa         Locator\n"
              "59             Report\n"
              "12:30          Time\n"
              "B01            Dok\n"
              "#Fieldday      Command\n"
              "Hans           Unknown\n"
              "24.12.50       Date      24.12.1950\n"
              "12.3.2001      Date      12.03.2001\n");
    // A date without year gets the year of the log clock: four digits, whatever year it is.
    const auto shortDate = Run("classify 1.2.");
    EXPECT_TRUE(shortDate.out.starts_with("1.2.           Date      01.02.")) << shortDate.out;
    EXPECT_EQ(shortDate.out.size(), std::string("1.2.           Date      01.02.2026\n").size());
    EXPECT_EQ(Run("classify 'Bad Tölz'").out, "Bad Tölz       Unknown\n");
}

TEST_F(CliLookup, QrbShowsTheFieldTexts) {
    auto r = Run("qrb JO40AA EK74h");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "QRB:       43 km\nWinkel:  77°\n");
    r = Run("qrb JO40AA JO40AA");
    EXPECT_EQ(r.out, "QRB:    0 km\nWinkel: 0°\n");
    r = Run("qrb JO40AA JN49");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("'JN49' ist weder Locator"), std::string::npos) << r.err;
}

TEST_F(CliLookup, ListNumbersEveryQsoOfTheCurrentLog) {
    const LogPaths log = BuildLogPaths(base.Base(), "DL1ABC");
    for (const char* call : {"OE3XYZ", "HB9ABC"}) {
        QsoRecord q;
        q.call = call;
        q.datum = "01.05.2026";
        q.startTime = "12:00";
        q.qslAn = std::string(call) == "HB9ABC";
        AppendQso(log, q, Durability::Unsynced);
    }
    const auto r = Run("list");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "     1  01.05.2026  12:00  OE3XYZ        " +
                         std::string(6 + 6 + 9 + 7 + 11, ' ') +
                         " /\n"
                         "     2  01.05.2026  12:00  HB9ABC        " +
                         std::string(6 + 6 + 9 + 7 + 11, ' ') + "x/\n");
    std::filesystem::remove(log.logPath);
    EXPECT_EQ(Run("list").out, "");
}

TEST_F(CliLookup, ImportCtyRefreshesTheDatabaseOrLeavesItAlone) {
    const std::string before = ReadBytes(base.Path() / "DatenBanken" / "Kestrel.dxcc");
    WriteBytes(base.Path() / "bad.dat", "this is not a country file");
    auto r = Run("import-cty bad.dat");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Länderdatei:"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Zeile 1"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(base.Path() / "DatenBanken" / "Kestrel.dxcc"), before);

    WriteBytes(base.Path() / "small.dat",
               "Germany:  14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n    DL,DK;\n");
    r = Run("import-cty small.dat");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("1 Länder, 2 Präfixe, 0 Einzelrufzeichen"), std::string::npos) << r.out;
    EXPECT_EQ(ReadBytes(base.Path() / "DatenBanken" / "Kestrel.dxcc"),
              "Germany                          DK\r\nGermany                          DL\r\n");
}

TEST_F(CliLookup, ShippedDatabaseIsTheConversionOfDebiansCountryFile) {
    const std::filesystem::path cty = "/usr/share/hamradio-files/cty.dat";
    if (!std::filesystem::exists(cty)) {
        GTEST_SKIP() << "hamradio-files not installed";
    }
    const auto r = Run("import-cty " + ShellQuote(cty.string()) + " -o fresh.dxcc");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A newer package gives a newer file; then the shipped one is due for a refresh.
    EXPECT_EQ(ReadBytes(base.Path() / "fresh.dxcc"), ReadBytes(kShippedDatabases / "Kestrel.dxcc"))
        << "data/DatenBanken/Kestrel.dxcc differs from the conversion of " << cty;
}

}  // namespace
}  // namespace kestrel
