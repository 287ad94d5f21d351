// The log evaluation on a small log written with the store's own functions.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/common/errors.h"
#include "core/common/text.h"
#include "core/extras/log_evaluation.h"
#include "core/store/master_file.h"
#include "core/store/qso_file.h"
#include "support/temp_dir.h"

namespace kestrel::test {
namespace {

struct Contact {
    const char* call;
    const char* locator;
    const char* band;
    std::uint8_t bandIndex;
    const char* mode;
    std::uint8_t modeIndex;
    std::uint16_t qrb;
    const char* datum;
    const char* dok;
};

class LogEvaluationTest : public ::testing::Test {
  protected:
    LogEvaluationTest() {
        WriteBytes(dir.Path() / "Kestrel.ini",
                   "[General]\r\nMyCall=DL1TST\r\n[Logs]\r\nDL1TST=JO62QM\r\n");
        std::filesystem::create_directory(dir.Path() / "DatenBanken");
        WriteBytes(dir.Path() / "DatenBanken" / "Kestrel.dxcc",
                   PadRight("Deutschland", ' ', 33) + "DL\r\n" + PadRight("England", ' ', 33) +
                       "G\r\n" + PadRight("Tschechien", ' ', 33) + "OK\r\n");
        WriteBytes(dir.Path() / "DatenBanken" / "Kestrel.dok",
                   PadRight("D01", ' ', 29) + "Berlin-Sp\xFCrsinn\n");
    }

    void Log(const Contact& c) {
        const LogPaths paths = BuildLogPaths(dir.Base(), "DL1TST");
        MasterRecord m{};
        m.call = c.call;
        m.dok = c.dok;
        const std::int32_t master = AppendMaster(paths, m, Durability::Unsynced);
        QsoRecord q{};
        q.call = c.call;
        q.locator = c.locator;
        q.band = c.band;
        q.bandIndex = c.bandIndex;
        q.mode = c.mode;
        q.modeIndex = c.modeIndex;
        q.qrb = c.qrb;
        q.datum = c.datum;
        q.ownLocator = "JO62QM";
        q.masterIndex = master;
        AppendQso(paths, q, Durability::Unsynced);
    }

    TempBaseDir dir;
};

TEST_F(LogEvaluationTest, CountsBandsModesLocatorsDistancesDoksAndCountries) {
    const Contact contacts[] = {
        {"DL2ABC", "JO62RM", "2m", 1, "SSB", 0, 5, "01.05.2024", "D01"},
        {"DL2ABC", "jo62rm", "2m", 1, "CW", 1, 5, "02.05.2024", "d01"},
        {"G4XYZ", "IO91WM", "2m", 1, "CW", 1, 929, "15.04.2024", ""},
        {"OK1AAA", "JO70AA", "70cm", 2, "SSB", 0, 0, "03.05.2024", "B22"},
        {"DL9ZZZ", "", "6m", 0, "FM", 2, 0, "30.12.2023", ""},
        {"XX1XX", "JO62", "2m", 1, "SSB", 0, 0, "01.01.2024", ""},
    };
    for (const Contact& c : contacts) {
        Log(c);
    }
    const LogEvaluation e = EvaluateLog(dir.Base());

    EXPECT_EQ(e.qsoCount, 6);
    EXPECT_EQ(e.firstDate, "30.12.2023");
    EXPECT_EQ(e.lastDate, "03.05.2024");
    EXPECT_EQ(e.bands, (std::vector<std::string>{"6m", "2m", "70cm"}));
    EXPECT_EQ(e.modes, (std::vector<std::string>{"SSB", "CW", "FM"}));
    EXPECT_EQ((e.bandMode.at({"2m", "CW"})), 2);
    EXPECT_EQ((e.bandMode.at({"2m", "SSB"})), 2);
    EXPECT_EQ((std::map<std::string, std::int32_t>{{"IO", 1}, {"JO", 3}}), e.fields);
    EXPECT_EQ((std::map<std::string, std::int32_t>{{"IO91", 1}, {"JO62", 2}, {"JO70", 1}}),
              e.squares);
    EXPECT_EQ(e.withoutLocator, 2);  // an empty locator and a four-character one

    EXPECT_EQ(e.bestDistance.at("2m").km, 929);
    EXPECT_EQ(e.bestDistance.at("2m").call, "G4XYZ");
    // No stored distance: computed from the two locators.
    EXPECT_GT(e.bestDistance.at("70cm").km, 100);
    EXPECT_EQ(e.bestDistance.count("6m"), 0u);

    ASSERT_EQ(e.doks.size(), 2u);
    EXPECT_EQ(e.doks[0].name, "B22");
    EXPECT_EQ(e.doks[0].detail, "");
    EXPECT_EQ(e.doks[1].name, "D01");
    EXPECT_EQ(e.doks[1].detail, "Berlin-Sp\xFCrsinn");
    EXPECT_EQ(e.doks[1].qsos, 2);

    ASSERT_EQ(e.countries.size(), 3u);
    EXPECT_EQ(e.countries[0].name, "Deutschland");
    EXPECT_EQ(e.countries[0].qsos, 3);
    EXPECT_EQ(e.unknownCountry, 1);

    const std::string page = RenderEvaluationHtml(e, "17.05.2024 14:35");
    EXPECT_NE(page.find("<td>2m</td><td class=\"n\">929</td><td>G4XYZ</td>"), std::string::npos);
    EXPECT_NE(page.find("Berlin-Sp\xC3\xBCrsinn"), std::string::npos);  // as UTF-8
    EXPECT_NE(page.find("2 Großfelder, 3 Mittelfelder"), std::string::npos);
}

TEST_F(LogEvaluationTest, AnEmptyLogGivesAPageSayingSo) {
    const LogEvaluation e = EvaluateLog(dir.Base());
    EXPECT_EQ(e.qsoCount, 0);
    EXPECT_NE(RenderEvaluationHtml(e, "").find("noch keine QSOs"), std::string::npos);
}

TEST_F(LogEvaluationTest, MarkupInTheLogIsShownAsText) {
    Log({"DL1<b>", "JO62RM", "2m", 1, "SSB", 0, 50, "01.05.2024", "A&B"});
    const std::string page = RenderEvaluationHtml(EvaluateLog(dir.Base()), "");
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    EXPECT_NE(page.find("DL1&lt;b&gt;"), std::string::npos);
    EXPECT_NE(page.find("A&amp;B"), std::string::npos);
}

TEST(LogEvaluation, WithoutSettingsFileSaysWhatIsMissing) {
    TempBaseDir dir;
    try {
        EvaluateLog(dir.Base());
        FAIL() << "no error";
    } catch (const KestrelError& e) {
        EXPECT_NE(std::string(e.what()).find("Keine Einstellungsdatei"), std::string::npos);
    }
}

}  // namespace
}  // namespace kestrel::test
