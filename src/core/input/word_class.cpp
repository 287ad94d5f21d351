#include "core/input/word_class.h"

#include <array>
#include <cstddef>

#include "core/common/datetime.h"

namespace kestrel {
namespace {

constexpr std::array<std::string_view, 11> kCallMasks = {
    "$#$", "$$#$", "$#$$$", "$$#$$", "$$#$$$", "#$#$", "#$#$$", "#$#$$$", "$##$", "$##$$", "$##$$$",
};
constexpr std::array<std::string_view, 3> kReportMasks = {"##", "###", "##$"};
// The order matters: NormaliseDate takes the last mask that matches, and within each
// day/month shape the masks grow longer down the table.
constexpr std::array<std::string_view, 12> kDateMasks = {
    "#.#.",    "##.#.",    "#.##.",    "##.##.",    "#.#.##",    "##.#.##",
    "#.##.##", "##.##.##", "#.#.####", "##.#.####", "#.##.####", "##.##.####",
};
constexpr std::array<std::string_view, 2> kTimeMasks = {"#:##", "##:##"};
constexpr std::string_view kLocatorMask = "$$##$$";
constexpr std::string_view kDokMask = "$##";

template <std::size_t N>
bool StartsWithAny(std::string_view pattern, const std::array<std::string_view, N>& masks) {
    for (const auto mask : masks) {
        if (pattern.starts_with(mask)) {
            return true;
        }
    }
    return false;
}

// The century of a two-digit year, decided by its first digit.
std::string_view Century(char firstDigit) {
    return firstDigit >= '5' ? "19" : "20";
}

}  // namespace

std::string_view WordClassName(WordClass wordClass) {
    switch (wordClass) {
        case WordClass::Unknown:
            return "Unknown";
        case WordClass::CallSign:
            return "CallSign";
        case WordClass::Locator:
            return "Locator";
        case WordClass::Report:
            return "Report";
        case WordClass::Date:
            return "Date";
        case WordClass::Time:
            return "Time";
        case WordClass::Dok:
            return "Dok";
        case WordClass::Command:
            return "Command";
    }
    return "Unknown";
}

std::string WordPattern(std::string_view word) {
    std::string pattern(word);
    for (char& c : pattern) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            c = '$';
        } else if (c >= '0' && c <= '9') {
            c = '#';
        } else if (c == '#' || c == '$') {
            // Typed as they are, these would pass for a digit or a letter: "1.2.##" would be
            // taken for a date and stored as 01.02.20##. They get a character no mask holds.
            c = '?';
        }
    }
    return pattern;
}

WordClass ClassifyWord(std::string_view word) {
    const std::string pattern = WordPattern(word);
    WordClass result = WordClass::Unknown;
    if (pattern.starts_with(kLocatorMask)) {
        result = WordClass::Locator;
    }
    if (!pattern.empty() && kDokMask.starts_with(pattern)) {
        result = WordClass::Dok;
    }
    // A locator such as JN49AA contains the call mask "$##$"; only a word that is nothing
    // else yet may become a call sign.
    if (result == WordClass::Unknown) {
        for (const auto mask : kCallMasks) {
            if (pattern.find(mask) != std::string::npos) {
                result = WordClass::CallSign;
                break;
            }
        }
    }
    if (StartsWithAny(pattern, kReportMasks)) {
        result = WordClass::Report;
    }
    if (StartsWithAny(pattern, kDateMasks)) {
        result = WordClass::Date;
    }
    if (StartsWithAny(pattern, kTimeMasks)) {
        result = WordClass::Time;
    }
    if (!word.empty() && (word[0] == '<' || word[0] == ';' || word[0] == '#')) {
        result = WordClass::Command;
    }
    return result;
}

std::string NormaliseDate(std::string_view word, std::string_view currentYear) {
    const std::string pattern = WordPattern(word);
    // s(1) is the word's first character, as the date rules count them.
    const auto s = [word](std::size_t position) { return word[position - 1]; };
    const auto chars = [word](std::size_t from, std::size_t to) {
        return std::string(word.substr(from - 1, to - from + 1));
    };
    std::string result;
    for (std::size_t i = 0; i < kDateMasks.size(); ++i) {
        if (!pattern.starts_with(kDateMasks[i])) {
            continue;
        }
        const std::string year(currentYear);
        switch (i + 1) {
            case 1:
                result = std::string("0") + s(1) + ".0" + s(3) + "." + year;
                break;
            case 2:
                result = chars(1, 2) + ".0" + s(4) + "." + year;
                break;
            case 3:
                result = std::string("0") + s(1) + "." + chars(3, 4) + "." + year;
                break;
            case 4:
                result = chars(1, 5) + "." + year;
                break;
            case 5:
                result = std::string("0") + s(1) + ".0" + s(3) + "." + std::string(Century(s(5))) +
                         chars(5, 6);
                break;
            case 6:
                result = chars(1, 2) + ".0" + s(4) + "." + std::string(Century(s(6))) + chars(6, 7);
                break;
            case 7:
                result = std::string("0") + s(1) + "." + chars(3, 4) + "." +
                         std::string(Century(s(6))) + chars(6, 7);
                break;
            case 8:
                result = chars(1, 5) + "." + std::string(Century(s(7))) + chars(7, 8);
                break;
            case 9:
                result = std::string("0") + s(1) + ".0" + s(3) + "." + chars(5, 8);
                break;
            case 10:
                result = chars(1, 2) + ".0" + s(4) + "." + chars(6, 9);
                break;
            case 11:
                result = std::string("0") + s(1) + "." + chars(3, 4) + "." + chars(6, 9);
                break;
            case 12:
                result = std::string(word);
                break;
            default:
                break;
        }
    }
    return result;
}

std::string NormaliseDate(std::string_view word, const Clock& clock, std::int32_t utcOffset) {
    // Characters 7 to 10 of the UTC date "dd.MM.yyyy".
    const std::string today = FormatDate(clock.GetDate(utcOffset));
    const std::string_view year =
        today.size() > 6 ? std::string_view(today).substr(6, 4) : std::string_view();
    return NormaliseDate(word, year);
}

}  // namespace kestrel
