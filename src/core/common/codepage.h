#pragma once
// Windows-1252 is the character set of every text the record files and databases hold.

#include <string>
#include <string_view>

namespace kestrel {

// Every byte maps to a character; the five unassigned bytes become U+FFFD.
std::string Cp1252ToUtf8(std::string_view cp1252);
// The same appended to out.
void AppendCp1252AsUtf8(std::string& out, std::string_view cp1252);

// Appends one code point (below 0x110000) as UTF-8.
void AppendUtf8(std::string& out, char32_t codePoint);

// A character Windows-1252 cannot hold, and any malformed UTF-8 sequence, becomes "?".
std::string Cp1252FromUtf8(std::string_view utf8);
// The same appended to out, for readers that convert many texts through one buffer.
void AppendCp1252FromUtf8(std::string& out, std::string_view utf8);
// The same, and whether Cp1252ToUtf8 of what it appended gives utf8 back exactly.
bool AppendCp1252FromUtf8Exactly(std::string& out, std::string_view utf8);

// Whether every byte is below 0x80 (the text reads the same in UTF-8 and Windows-1252).
bool IsAsciiOnly(std::string_view text);

}  // namespace kestrel
