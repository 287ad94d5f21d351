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

}  // namespace kestrel
