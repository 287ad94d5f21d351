#include "core/logview/line_format.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

QsoRecord SampleQso() {
    QsoRecord q;
    q.call = "DL1ABC";
    q.datum = "12.03.2026";
    q.startTime = "18:05";
    q.rstSent = "59";
    q.rstReceived = "57";
    q.locator = "JO40AA";
    q.mode = "SSB";
    q.band = "2m";
    q.qrb = 543;
    return q;
}

TEST(FormatSummaryLine, LaysOutEveryColumn) {
    EXPECT_EQ(FormatSummaryLine(SampleQso(), 17),
              "   17  12.03.2026  18:05  DL1ABC    59  57  SSB  JO40AA  543");
}

TEST(FormatListLine, LaysOutEveryColumnAndTheQslMarks) {
    QsoRecord q = SampleQso();
    const std::string head =
        "    17  12.03.2026  18:05  DL1ABC        59    57    JO40AA   2m     SSB        ";
    EXPECT_EQ(FormatListLine(q, 17), head + " /");
    q.qslAb = true;
    EXPECT_EQ(FormatListLine(q, 17), head + " /x");
    q.qslAn = true;
    EXPECT_EQ(FormatListLine(q, 17), head + "x/x");
    q.qslAb = false;
    EXPECT_EQ(FormatListLine(q, 17), head + "x/");
}

TEST(FormatListLine, InfoMarkTakesThePlaceOfTheFirstBlank) {
    QsoRecord q = SampleQso();
    q.infoMark = true;
    EXPECT_TRUE(FormatListLine(q, 17).starts_with(">   17  12.03.2026"));
    EXPECT_TRUE(FormatListLine(q, 65535).starts_with(">65535  "));
    // The last QSO of a full log keeps its number instead of wrapping to 0.
    EXPECT_TRUE(FormatListLine(q, 65536).starts_with(">65536  "));
    EXPECT_TRUE(FormatSummaryLine(q, 65536).starts_with("65536  "));
    // A number wider than its column keeps all its digits behind the mark.
    EXPECT_TRUE(FormatListLine(q, 123456).starts_with(">123456  "));
}

TEST(LineFormats, LongFieldsPushLaterColumnsRightInsteadOfBeingCut) {
    QsoRecord q = SampleQso();
    const std::string listBefore = FormatListLine(q, 1);
    const std::string summaryBefore = FormatSummaryLine(q, 1);

    q.call = "DL1ABCDEFGHIJK/P";  // 16 characters: two past the list column
    const std::string list = FormatListLine(q, 1);
    EXPECT_EQ(list.size(), listBefore.size() + 2);
    EXPECT_NE(list.find("DL1ABCDEFGHIJK/P59    57"), std::string::npos) << list;
    const std::string summary = FormatSummaryLine(q, 1);
    EXPECT_EQ(summary.size(), summaryBefore.size() + 6);
    EXPECT_NE(summary.find("DL1ABCDEFGHIJK/P59  57"), std::string::npos) << summary;

    q = SampleQso();
    q.call = "DL1ABC/P/M1234";  // exactly 14: no blank left before the report
    EXPECT_NE(FormatListLine(q, 1).find("DL1ABC/P/M123459"), std::string::npos);

    q = SampleQso();
    q.startTime = "18:05:30";
    EXPECT_EQ(FormatListLine(q, 1).size(), listBefore.size() + 3);
    EXPECT_EQ(FormatSummaryLine(q, 1).size(), summaryBefore.size() + 3);
}

TEST(LineFormats, TakeTextsAsStoredAndPrintZeroDistance) {
    QsoRecord q;  // all fields empty, as an unset record reads
    // Three two-blank separators around the empty date and time, then the padded columns.
    EXPECT_EQ(FormatSummaryLine(q, 1),
              "    1" + std::string(6, ' ') + std::string(10 + 3 + 1 + 3 + 1 + 5 + 6, ' ') + "  0");
    q = SampleQso();
    q.call = " dl1abc";
    EXPECT_NE(FormatSummaryLine(q, 1).find("   dl1abc   59"), std::string::npos);
}

}  // namespace
}  // namespace kestrel
