#pragma once
// Recognising an entry of the input line by its shape: every letter becomes "$", every digit
// "#", and the pattern is compared with fixed tables of masks.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/common/clock.h"

namespace kestrel {

// The input line dispatches on these numbers, so they never change.
enum class WordClass : int {
    Unknown = 0,
    CallSign = 1,
    Locator = 2,
    Report = 3,
    Date = 4,
    Time = 5,
    Dok = 6,
    Command = 99,
};

// The name of the class as the tables spell it ("CallSign", "Unknown", ...).
std::string_view WordClassName(WordClass wordClass);

// The pattern of the word, of the same length: a to z and A to Z become "$", 0 to 9 "#",
// every other character (blank, "/", ".", umlauts, ...) stays as it is.
std::string WordPattern(std::string_view word);

// What the entry is, by its shape. Never fails: anything unrecognised is Unknown.
WordClass ClassifyWord(std::string_view word);

// Turns a word rated Date into "dd.MM.yyyy". Day and month without a year get currentYear
// (four characters, normally the UTC year); a two-digit year gets 19 for 50 to 99 and 20 for
// 00 to 49; a four-digit day and month form with a four-digit year comes back unchanged.
// Empty when the word matches no date mask.
std::string NormaliseDate(std::string_view word, std::string_view currentYear);

// The same with the year of the log's clock for the station's UTC hour offset.
std::string NormaliseDate(std::string_view word, const Clock& clock, std::int32_t utcOffset);

}  // namespace kestrel
