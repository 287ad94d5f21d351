#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/station_settings.h"
#include "core/store/qso_file.h"
#include "core/store/qso_page.h"
#include "support/temp_dir.h"

namespace kestrel {
namespace {

// The calls the slots hold after the read; "-" for a blank slot.
std::string Calls(const std::vector<QsoRecord>& slots) {
    std::string out;
    for (const QsoRecord& q : slots) {
        out += (q.call.Empty() ? std::string("-") : q.call.Str()) + " ";
    }
    return out;
}

// Slots still holding an earlier page's QSO, as the list window's do.
std::vector<QsoRecord> UsedSlots(std::size_t n) {
    std::vector<QsoRecord> slots(n);
    for (QsoRecord& q : slots) {
        q.call = "OLD";
    }
    return slots;
}

TEST(QsoPageTest, ReadsTheNumberedRecordsAndBlanksTheOthers) {
    const test::TempBaseDir dir;
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1BEN");
    for (int i = 0; i < 12; ++i) {
        QsoRecord q;
        q.call = "Q" + std::to_string(i);
        AppendQso(log, q, Durability::Unsynced);
    }
    // A torn record at the end is no record.
    test::WriteBytes(log.logPath, test::ReadBytes(log.logPath) + std::string(100, 'x'));
    struct Case {
        std::vector<std::int32_t> numbers;
        std::string calls;
        std::size_t read;
    };
    const Case cases[] = {
        {{2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, "Q2 Q3 Q4 Q5 Q6 Q7 Q8 Q9 Q10 Q11 ", 10},
        {{0, 5, 6, 11}, "Q0 Q5 Q6 Q11 ", 4},
        {{10, 11, 12, 13}, "Q10 Q11 - - ", 2},
        {{-1, 3, 4000, 7}, "- Q3 - Q7 ", 2},
        {{}, "", 0},
    };
    for (const Case& c : cases) {
        std::vector<QsoRecord> slots = UsedSlots(c.numbers.size());
        EXPECT_EQ(c.read, ReadQsoPage(log, c.numbers, slots));
        EXPECT_EQ(c.calls, Calls(slots));
    }
}

TEST(QsoPageTest, MissingLogGivesBlankSlots) {
    const test::TempBaseDir dir;
    const LogPaths log = BuildLogPaths(dir.Base(), "DL1BEN");
    std::vector<QsoRecord> slots = UsedSlots(3);
    const std::vector<std::int32_t> numbers = {0, 1, 2};
    EXPECT_EQ(0u, ReadQsoPage(log, numbers, slots));
    EXPECT_EQ("- - - ", Calls(slots));
}

}  // namespace
}  // namespace kestrel
