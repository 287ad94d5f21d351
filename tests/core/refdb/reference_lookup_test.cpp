#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/common/errors.h"
#include "core/refdb/dok_lookup.h"
#include "core/refdb/dxcc_lookup.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::TempBaseDir;
using test::WriteBytes;

// A DXCC line: name padded to 26, seven unread columns, the prefix from column 34.
std::string DxccLine(const std::string& name, const std::string& prefix) {
    std::string line = name;
    line.resize(26, ' ');
    return line + "xxxxxxx" + prefix;
}

// A DOK line: the DOK, blanks to column 29, the club from column 30.
std::string DokLine(const std::string& dok, const std::string& club) {
    std::string line = dok;
    line.resize(29, ' ');
    return line + club;
}

std::string Lines(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
    std::string text;
    for (const auto& l : lines) {
        text += l + end;
    }
    return text;
}

class ReferenceDatabases : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directory(base.Path() / "DatenBanken"); }
    void WriteDxcc(const std::string& text) {
        WriteBytes(base.Path() / "DatenBanken" / "Kestrel.dxcc", text);
    }
    void WriteDok(const std::string& text) {
        WriteBytes(base.Path() / "DatenBanken" / "Kestrel.dok", text);
    }
    TempBaseDir base;
};

TEST_F(ReferenceDatabases, DxccLastMatchingLineWinsWhateverItsLength) {
    struct Case {
        std::vector<std::string> lines;
        std::string call;
        std::optional<std::string> caption;
    };
    const std::string germany = DxccLine("Germany", "DL");
    const std::string special = DxccLine("Special", "DL0");
    const std::vector<Case> cases = {
        {{germany, special}, "DL0ABC", "Land: Special                   "},
        {{special, germany}, "DL0ABC", "Land: Germany                   "},
        {{germany, special}, "DL1ABC", "Land: Germany                   "},
        {{germany, special}, "D", std::nullopt},  // shorter than every prefix
        {{germany, special}, "", std::nullopt},   // an empty call matches nothing
        {{germany, special}, "dl1abc", std::nullopt},
        {{DxccLine("Lower", "dl")}, "DL1ABC", std::nullopt},
        {{DxccLine("Blank", "DL ")}, "DL1ABC", std::nullopt},
        {{DxccLine("Blank", "DL ")}, "DL ", "Land: Blank                     "},
        {{std::string(33, 'x')}, "DL1ABC", std::nullopt},  // 33 characters: no prefix
        {{DxccLine("One", "D")}, "DL1ABC", "Land: One                       "},  // 34 characters
        {{"Short", "", DxccLine("Germany", "DL"), "x"},
         "DL1ABC",
         "Land: Germany                   "},
        // Column 34 counted from the start of a short line lands inside the next line.
        {{"a", std::string(30, 'F') + "DL"}, "DL1ABC", std::nullopt},
        {{"a", std::string(30, 'F') + "DL", DxccLine("Germany", "DL")},
         "DL1ABC",
         "Land: Germany                   "},
    };
    for (const auto& c : cases) {
        WriteDxcc(Lines(c.lines));
        EXPECT_EQ(LookupDxcc(base.Base(), c.call), c.caption) << c.call << " / " << c.lines[0];
    }
}

TEST_F(ReferenceDatabases, AcceptsCrlfLfAndAMissingLastLineEnd) {
    const std::vector<std::string> lines = {DxccLine("Germany", "DL"), DxccLine("Austria", "OE")};
    for (const std::string& text : {Lines(lines, "\r\n"), Lines(lines, "\n"),
                                    Lines(lines, "\r\n").substr(0, Lines(lines).size() - 2)}) {
        WriteDxcc(text);
        EXPECT_EQ(LookupDxcc(base.Base(), "OE3XYZ"), "Land: Austria                   ");
        EXPECT_EQ(LookupDxcc(base.Base(), "DL3XYZ"), "Land: Germany                   ");
    }
}

TEST_F(ReferenceDatabases, ReadsLinesLongerThanItsReadBlock) {
    // A prefix beyond 64 KiB still belongs to its own line; the line after it is intact.
    const std::string longPrefix = "DL" + std::string(70'000, 'Q');
    WriteDxcc(Lines({DxccLine("Long", longPrefix), DxccLine("Austria", "OE")}));
    EXPECT_EQ(LookupDxcc(base.Base(), "DL" + std::string(70'000, 'Q') + "1"),
              "Land: Long                      ");
    EXPECT_EQ(LookupDxcc(base.Base(), "OE1A"), "Land: Austria                   ");
}

TEST_F(ReferenceDatabases, DokPrefixMatchLastWinsAndClubColumns) {
    struct Case {
        std::vector<std::string> lines;
        std::string dok;
        std::optional<std::string> caption;
    };
    const std::vector<Case> cases = {
        {{DokLine("B1", "OV One"), DokLine("B10", "OV Ten"), DokLine("B19", "OV Nineteen"),
          DokLine("C1", "Other")},
         "B1",
         "OV: OV Nineteen"},
        {{DokLine("B10", "OV Ten")}, "B10", "OV: OV Ten"},
        {{DokLine("b01", "lower")}, "B01", std::nullopt},
        {{DokLine("B01", "x")}, "", std::nullopt},
        {{DokLine("B01", "")}, "B01", "OV: "},  // exactly 29 characters
        {{"B01 short"}, "B01", "OV: "},         // shorter than column 30
        {{DokLine("B01", std::string(30, 'N') + "TAIL")}, "B01", "OV: " + std::string(30, 'N')},
        {{DokLine("B01", "Trailing   ")}, "B01", "OV: Trailing   "},
    };
    for (const auto& c : cases) {
        WriteDok(Lines(c.lines));
        EXPECT_EQ(LookupDok(base.Base(), c.dok), c.caption) << c.dok << " / " << c.lines[0];
    }
}

TEST_F(ReferenceDatabases, MissingFileMeansNoChange) {
    EXPECT_EQ(LookupDxcc(base.Base(), "DL1ABC"), std::nullopt);
    EXPECT_EQ(LookupDok(base.Base(), "B01"), std::nullopt);
    EXPECT_EQ(LookupDxcc(base.Base() + "nowhere/", "DL1ABC"), std::nullopt);
}

TEST_F(ReferenceDatabases, ReadErrorIsAnIoErrorWithItsNumber) {
    // A folder in place of the file cannot be read: EISDIR, "E/A-Fehler 21".
    std::filesystem::create_directory(base.Path() / "DatenBanken" / "Kestrel.dxcc");
    try {
        (void)LookupDxcc(base.Base(), "DL1ABC");
        FAIL() << "no IoError";
    } catch (const IoError& e) {
        EXPECT_EQ(e.ErrorNumber(), EISDIR);
        EXPECT_EQ(std::string(e.what()),
                  "E/A-Fehler 21\nDatei: " + base.Base() + "DatenBanken/Kestrel.dxcc\n"
                  "Das ist ein Ordner, keine Datei");
    }
    if (!test::IgnoresPermissions()) {
        WriteDok(Lines({DokLine("B01", "x")}));
        std::filesystem::permissions(base.Path() / "DatenBanken" / "Kestrel.dok",
                                     std::filesystem::perms::none);
        EXPECT_THROW((void)LookupDok(base.Base(), "B01"), IoError);
    }
}

TEST_F(ReferenceDatabases, OddBytesNeverCrash) {
    std::string noise;
    for (int i = 0; i < 4096; ++i) {
        noise += static_cast<char>((i * 131 + 7) % 256);
    }
    WriteDxcc(noise);
    WriteDok(noise);
    EXPECT_NO_THROW((void)LookupDxcc(base.Base(), "DL1ABC"));
    EXPECT_NO_THROW((void)LookupDok(base.Base(), std::string(1, '\0')));
}

}  // namespace
}  // namespace kestrel
