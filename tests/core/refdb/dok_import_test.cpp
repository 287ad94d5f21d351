#include "core/refdb/dok_import.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/common/file_io.h"
#include "core/refdb/dok_lookup.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

using test::TempDir;

std::string DokLine(const std::string& dok, const std::string& club) {
    return dok + std::string(29 - dok.size(), ' ') + club + "\r\n";
}

TEST(ConvertDokList, FixedColumnsLongerDoksFirstAndTheFieldsAsASpreadsheetWritesThem) {
    // Windows-1252, tab-separated, the name column called "Name", a quoted field with a
    // doubled quote and the separator inside, lower case, LF.
    const DokConversion c = ConvertDokList(
        "DOK\tName\tDistrikt\n"
        "x37\tGr\xE4" "fenhainichen\tTh\xFCringen\n"
        "B1\t\"Kurz\t\"\"B1\"\"\"\n"
        "B10\tZehn\n"
        "50DARC\tSonder-DOK mit einem Namen, der zu lang ist\n");
    EXPECT_EQ(c.clubs, 4u);
    EXPECT_EQ(c.text, DokLine("50DARC", "Sonder-DOK mit einem Namen, de") +
                          DokLine("B10", "Zehn") +
                          DokLine("X37", "Gr\xE4" "fenhainichen") +
                          DokLine("B1", "Kurz\t\"B1\""));
    // Each DOK finds its own line under the last-match prefix rule.
    const TempDir dir;
    const std::string path = dir.Base() + "Kestrel.dok";
    ReplaceFile(path, c.text);
    EXPECT_EQ(LookupDokInFile(path, "B1"), "OV: Kurz\t\"B1\"");
    EXPECT_EQ(LookupDokInFile(path, "B10"), "OV: Zehn");
}

TEST(ConvertDokList, Utf8WithByteOrderMarkBecomesWindows1252) {
    const DokConversion c = ConvertDokList("\xEF\xBB\xBF" "DOK;Ortsverband\r\nO01;M\xC3\xBCnster\r\n");
    EXPECT_EQ(c.text, DokLine("O01", "M\xFCnster"));
    // Bytes that are no UTF-8 are taken as Windows-1252 as they stand.
    EXPECT_EQ(ConvertDokList("DOK,OV\nO01,M\xFCnster\n").text, DokLine("O01", "M\xFCnster"));
}

TEST(ConvertDokList, RefusesWhatIsNoDokListWithTheLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Rufzeichen;Name\nDL1ABC;Hans\n", "Zeile 1 ist keine Kopfzeile"},
        {"DOK Ortsverband\nA01 Konstanz\n", "Zeile 1 ist keine Kopfzeile"},
        {"\n\nDOK;OV\nA01;Eins\nA 02;Zwei\n", "Zeile 5 hat keinen g"},
        {"DOK;OV\nA01;\n", "Zeile 2 nennt keinen Ortsverband"},
        {"DOK;OV\n;Ohne DOK\n", "Zeile 2 hat keinen g"},
        {"DOK;OV\n" + std::string(29, 'A') + ";Lang\n", "Zeile 2 hat keinen g"},
        {"DOK;OV\nA01;Eins\na01;Zwei\n", "Zeile 3 nennt den DOK A01 ein zweites Mal"},
        {"", "leer"},
    };
    for (const auto& [list, message] : cases) {
        try {
            (void)ConvertDokList(list);
            ADD_FAILURE() << "accepted: " << list;
        } catch (const DokListFormatError& e) {
            EXPECT_NE(std::string(e.what()).find(message), std::string::npos) << e.what();
        }
    }
    // The same club twice under the same name, and a row of empty fields, are no fault.
    EXPECT_EQ(ConvertDokList("DOK;OV\nA01;Eins\n;\nA01;Eins\n").clubs, 1u);
}

}  // namespace
}  // namespace kestrel
