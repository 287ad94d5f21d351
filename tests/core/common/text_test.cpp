#include <gtest/gtest.h>

#include "core/common/codepage.h"
#include "core/common/datetime.h"
#include "core/common/text.h"

namespace kestrel {
namespace {

TEST(TextHelpers, FileNameParts) {
    struct Case {
        const char* text;
        const char* cut;
        const char* strip;
        const char* stem;
    };
    const Case cases[] = {
        {"DL1ABC.LOG", "DL1ABC", "DL1ABC.LOG", "DL1ABC"},
        {"/base/Log/DL1ABC-P.LOG", "/base/Log/DL1ABC-P", "DL1ABC-P.LOG", "DL1ABC-P"},
        {"C:\\Kestrel\\Log\\dk0xy.log", "C:\\Kestrel\\Log\\dk0xy", "dk0xy.log", "dk0xy"},
        {"noext", "", "noext", ""},
        {"/a.b/c", "/a", "c", ""},
        {"two.dots.LOG", "two", "two.dots.LOG", "two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CutExtension(c.text), c.cut);
        EXPECT_EQ(StripPath(c.text), c.strip);
        EXPECT_EQ(FileStem(c.text), c.stem);
    }
}

TEST(TextHelpers, PaddingAndUpperCase) {
    EXPECT_EQ(PadRight("59", ' ', 5), "59   ");
    EXPECT_EQ(PadLeft("7", '0', 3), "007");
    EXPECT_EQ(PadRight("LONGER", ' ', 3), "LONGER");
    EXPECT_EQ(PadLeft("x", '.', 300).size(), 255u);
    EXPECT_EQ(PadRight("x", '.', -4), "x");
    // Only a to z change: "ä" (0xE4 in Windows-1252) stays as it is.
    EXPECT_EQ(UpperCaseAscii("dl1abc/p \xE4\xDF"), "DL1ABC/P \xE4\xDF");
}

TEST(Codepage, RoundTripsEveryCharacterWindows1252Holds) {
    std::string all;
    for (int b = 1; b < 256; ++b) {
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            continue;  // no character behind these bytes
        }
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(Cp1252FromUtf8(Cp1252ToUtf8(all)), all);
    EXPECT_EQ(Cp1252ToUtf8("M\xFCller \x80"), "Müller €");
    EXPECT_EQ(Cp1252FromUtf8("Jürgen – 日本"), "J\xFCrgen \x96 ??");
    EXPECT_EQ(Cp1252FromUtf8("bad \xC3 end \xFF"), "bad ? end ?");
}

TEST(DateTimeValues, FormatsAfterRoundingToTheMillisecond) {
    EXPECT_EQ(FormatDate(DateToValue({2001, 6, 19})), "19.06.2001");
    EXPECT_EQ(DateToValue({1899, 12, 30}), 0.0);
    EXPECT_EQ(DateToValue({2000, 1, 1}), 36526.0);
    EXPECT_EQ(FormatTime(1.25), "06:00");
    EXPECT_EQ(FormatTime(0.9999999999, true), "00:00:00");
    EXPECT_EQ(FormatDate(36526.9999999999), "02.01.2000");
    EXPECT_EQ(FormatTime(TimeToValue({23, 59, 59, 499}), true), "23:59:59");
    EXPECT_EQ(FormatTime(TimeToValue({14, 35, 0, 0})), "14:35");
}

}  // namespace
}  // namespace kestrel
