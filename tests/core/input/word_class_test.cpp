#include "core/input/word_class.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/common/codepage.h"
#include "core/common/datetime.h"

namespace kestrel {
namespace {

struct ClassCase {
    std::vector<std::string> words;  // UTF-8 as typed
    WordClass expected;
};

TEST(ClassifyWord, RecognisesEveryEntryByItsShape) {
    const std::vector<ClassCase> cases = {
        {{"QX1ABC", "qx1abc", "0Q1Q", "0QQ0XY", "Q3A", "QX1ABC/P", "QA/QX1ABC", "DL1ABC"},
         WordClass::CallSign},
        {{"JN49AA", "jn49aa", "JN49AA12"}, WordClass::Locator},
        {{"JN49"}, WordClass::Unknown},
        {{"B01", "B1", "K"}, WordClass::Dok},
        {{"DA", "OK1", "Hans", "Hans Peter", "Bad Tölz", "", " ", "ÄÖÜ1ß"}, WordClass::Unknown},
        // A typed "#" or "$" is neither digit nor letter.
        {{"5#", "1#:30", "$##", "Q$1A"}, WordClass::Unknown},
        {{"59", "599", "59A", "1230", "144300"}, WordClass::Report},
        {{"12.03.", "1.2.2001", "1.2.", "24.12.50"}, WordClass::Date},
        // Only the first character makes a command.
        {{"12:30", "9:30", "12:30;"}, WordClass::Time},
        {{"#Fieldday", "<0815", ";x", "#", "<", ";59"}, WordClass::Command},
    };
    for (const auto& c : cases) {
        for (const auto& word : c.words) {
            EXPECT_EQ(ClassifyWord(Cp1252FromUtf8(word)), c.expected) << word;
        }
    }
}

TEST(ClassifyWord, ClassNumbersAndNamesAreFixed) {
    const std::vector<std::pair<WordClass, std::pair<int, const char*>>> table = {
        {WordClass::Unknown, {0, "Unknown"}}, {WordClass::CallSign, {1, "CallSign"}},
        {WordClass::Locator, {2, "Locator"}}, {WordClass::Report, {3, "Report"}},
        {WordClass::Date, {4, "Date"}},       {WordClass::Time, {5, "Time"}},
        {WordClass::Dok, {6, "Dok"}},         {WordClass::Command, {99, "Command"}},
    };
    for (const auto& [wordClass, expected] : table) {
        EXPECT_EQ(static_cast<int>(wordClass), expected.first);
        EXPECT_EQ(WordClassName(wordClass), expected.second);
    }
}

TEST(WordPattern, KeepsLengthAndEveryOtherCharacter) {
    EXPECT_EQ(WordPattern("DL1abc/P"), "$$#$$$/$");
    EXPECT_EQ(WordPattern("12.03."), "##.##.");
    EXPECT_EQ(WordPattern(Cp1252FromUtf8("Bad Tölz 9")), Cp1252FromUtf8("$$$ $ö$$ #"));
    EXPECT_EQ(WordPattern(std::string("a\0b", 3)), std::string("$\0$", 3));
    EXPECT_EQ(WordPattern(""), "");
}

TEST(NormaliseDate, FollowsTheLongestMatchingMask) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"1.2.", "01.02.2026"},
        {"12.3.", "12.03.2026"},
        {"1.12.", "01.12.2026"},
        {"12.12.", "12.12.2026"},
        {"1.2.01", "01.02.2001"},
        {"12.3.99", "12.03.1999"},
        {"1.12.49", "01.12.2049"},
        {"24.12.50", "24.12.1950"},
        {"1.2.2001", "01.02.2001"},
        {"12.3.2001", "12.03.2001"},
        {"1.12.2001", "01.12.2001"},
        {"12.12.2001", "12.12.2001"},
        {"1.2.3", "01.02.2026"},
        {"1.2.##", "01.02.2026"},  // a typed "#" is no digit of the year
        {"12.12.20011", "12.12.20011"},
        {"45.13.2001", "45.13.2001"},
        {"1.2.2001xyz", "01.02.2001"},
        {"31.12.04", "31.12.2004"},
        {"DL1ABC", ""},
        {"", ""},
        {"1.", ""},
    };
    for (const auto& [word, expected] : cases) {
        EXPECT_EQ(NormaliseDate(word, "2026"), expected) << word;
    }
}

TEST(NormaliseDate, TakesTheYearFromTheLogClock) {
    // The clock functions shift by the offset; the date rule only takes the year they report.
    const FixedClock clock(DateToValue({2027, 1, 1}), 0.5);
    EXPECT_EQ(NormaliseDate("24.12.", clock, 1), "24.12.2027");
    EXPECT_EQ(NormaliseDate("24.12.99", clock, 1), "24.12.1999");
}

}  // namespace
}  // namespace kestrel
