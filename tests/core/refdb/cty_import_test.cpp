#include "core/refdb/cty_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/refdb/dxcc_lookup.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::ReadBytes;
using test::TempDir;

// Entities in the country file's own shape, with its overrides and exact calls.
constexpr const char* kCty =
    "Fed. Rep. of Germany:     14:  28:  EU:   51.00:   -10.00:    -1.0:  DL:\n"
    "    DA,DB,DC,DD,DF,DG,DH,DJ,DK,DL,DM,DN,DO,DP,DQ,DR,=DL0ABC(14)[28];\n"
    "United States of America: 05:  08:  NA:   37.60:    91.87:     5.0:  K:\r\n"
    "    AA,K,N,W,=KH6AB,=KH6XX/W6<37.0/90.0>,=VERSION;\r\n"
    "Hawaii:                   31:  61:  OC:   21.12:   157.48:    10.0:  KH6:\n"
    "    AH6,KH6,KH7,NH6,WH6{OC}~10.0~;\n"
    "Italy:                    15:  28:  EU:   42.82:   -12.58:    -1.0:  I:\n"
    "    I,=DL0XYZ/P;\n"
    "Sicily:                   15:  28:  EU:   37.50:   -14.00:    -1.0:  *IT9:\n"
    "    IT9;\n"
    "A Country With A Very Long Name Indeed: 1: 1: EU: 0: 0: 0: ZZ9:\n"
    "    ZZ9;\n";

TEST(ConvertCtyToDxcc, OrdersForTheLastMatchRuleInFixedColumns) {
    const DxccConversion c = ConvertCtyToDxcc(kCty);
    // Sicily counts for another award only and is left out.
    EXPECT_EQ(c.countries, 5u);
    EXPECT_EQ(c.prefixes, 16u + 4 + 5 + 1 + 1);
    // =DL0ABC names the country its prefix gives and is dropped; =VERSION is no call.
    EXPECT_EQ(c.exactCalls, 3u);
    EXPECT_NE(c.text.find("Fed. Rep. of Germany             DL\r\n"), std::string::npos);
    EXPECT_NE(c.text.find("\nA Country With A Very Long       ZZ9\r\n"), std::string::npos);
    EXPECT_EQ(c.text.find("DL0ABC"), std::string::npos);
    EXPECT_EQ(c.text.find("VERSION"), std::string::npos);
    EXPECT_EQ(c.text.find("IT9"), std::string::npos);
    EXPECT_EQ(c.text.find('('), std::string::npos);
    EXPECT_EQ(c.text.find('{'), std::string::npos);
    // Every prefix line comes after each shorter prefix that it extends; exact calls last.
    EXPECT_LT(c.text.find("  K\r\n"), c.text.find("  KH6\r\n"));
    EXPECT_LT(c.text.find("  KH6\r\n"), c.text.find("  KH6AB\r\n"));
    EXPECT_LT(c.text.find("  WH6\r\n"), c.text.find("  DL0XYZ/P\r\n"));
}

TEST(ConvertCtyToDxcc, LookupsOverTheConvertedFileGiveTheMostSpecificCountry) {
    const TempDir dir;
    const std::string path = dir.Base() + "Kestrel.dxcc";
    ReplaceFile(path, ConvertCtyToDxcc(kCty).text);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DL1ABC", "Fed. Rep. of Germany"},
        {"KH6XYZ", "Hawaii"},
        {"W1AW", "United States of America"},
        {"KH6AB", "United States of America"},   // an exact call of the mainland
        {"KH6ABC", "United States of America"},  // ... and every call that extends it
        {"KH6XX/W6", "United States of America"},
        {"IT9ABC", "Italy"},
        {"DL0XYZ/P", "Italy"},  // an exact call abroad
        {"DL0XYZ", "Fed. Rep. of Germany"},
    };
    for (const auto& [call, country] : cases) {
        const auto caption = LookupDxccInFile(path, call);
        ASSERT_TRUE(caption.has_value()) << call;
        EXPECT_EQ(caption->substr(0, 6 + country.size()), "Land: " + country) << call;
        EXPECT_EQ(caption->size(), 6u + 26) << call;
    }
}

TEST(ConvertCtyToDxcc, RefusesAFileOfAnotherShapeWithItsLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL,DK\n", "Zeile 1"},
        {"Germany: 14: 28: EU: 51.00: -10.00: -1.0: DL:\n    DL;\n\nnot a country file;\n",
         "Zeile 4"},
        {"<html><body>404</body></html>", "Zeile 1"},
    };
    for (const auto& [text, where] : cases) {
        try {
            (void)ConvertCtyToDxcc(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const CtyFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(ConvertCtyToDxcc("").text, "");
    EXPECT_EQ(ConvertCtyToDxcc(" \r\n").prefixes, 0u);
}

TEST(ConvertCtyToDxcc, NameTableRenamesCountriesByPrimaryPrefix) {
    // Windows-1252 as the file holds it; a blank around the fields and CRLF do not count.
    const CountryNames names = ParseCountryNames(
        "# comment; not a line of the table\r\n"
        "\r\n"
        "DL;Deutschland\r\n"
        " KH6 ; Hawaii-Inseln \r\n"
        "K;Vereinigte Staaten\n"
        "K;USA\n"                             // a later line wins
        "I;Italien\n"
        "IT9;Sizilien\n"                      // an award-only entity stays out all the same
        "ZZ9;\xC4gypten mit einem viel zu langen Namen\n");
    const DxccConversion c = ConvertCtyToDxcc(kCty, names);
    EXPECT_EQ(c.countries, 5u);
    EXPECT_EQ(c.renamed, 5u);
    const TempDir dir;
    const std::string path = dir.Base() + "Kestrel.dxcc";
    ReplaceFile(path, c.text);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DL1ABC", "Deutschland"},
        {"DL0ABC", "Deutschland"},
        {"KH6XYZ", "Hawaii-Inseln"},
        {"KH6AB", "USA"},  // the exact call keeps its country
        {"IT9ABC", "Italien"},
        {"DL0XYZ/P", "Italien"},
        {"ZZ9A", "\xC4gypten mit einem viel zu"},  // cut to 26 columns like any name
    };
    for (const auto& [call, country] : cases) {
        const auto caption = LookupDxccInFile(path, call);
        ASSERT_TRUE(caption) << call;
        EXPECT_EQ(std::string(TrimAscii(*caption)), "Land: " + country) << call;
    }
    // A country the table does not name keeps the country file's name.
    EXPECT_EQ(ConvertCtyToDxcc(kCty, ParseCountryNames("DL;Deutschland\n")).renamed, 1u);
    EXPECT_NE(ConvertCtyToDxcc(kCty, ParseCountryNames("DL;Deutschland\n")).text.find("Hawaii "),
              std::string::npos);
}

TEST(ParseCountryNames, RefusesALineThatIsNoPrefixAndNameWithItsNumber) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"DL;Deutschland\nOK Tschechien\n", "Zeile 2"},
        {"#\n\nDL;\n", "Zeile 3"},
        {";Deutschland", "Zeile 1"},
    };
    for (const auto& [text, where] : cases) {
        try {
            (void)ParseCountryNames(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const CtyFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(where), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace kestrel
