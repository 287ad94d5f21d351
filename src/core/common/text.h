#pragma once
// Small text operations shared by every part of the program. They work on Windows-1252 bytes.

#include <string>
#include <string_view>

namespace kestrel {

// The part before the first "."; empty when the text holds no ".".
std::string CutExtension(std::string_view text);

// The part after the last folder separator ("/" here, "\" in files that came from Windows);
// the whole text when it holds none.
std::string StripPath(std::string_view text);

// The file's own name up to its first ".".
std::string FileStem(std::string_view path);

// The text followed (or preceded) by the fill character up to width characters (0 to 255);
// a text of that length or longer comes back unchanged.
std::string PadRight(std::string_view text, char fill, int width);
std::string PadLeft(std::string_view text, char fill, int width);

// a to z become A to Z; everything else, umlauts included, stays.
std::string UpperCaseAscii(std::string_view text);

// Case-insensitive equality for ASCII letters only.
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);

// The first n characters (the whole text when it is shorter).
inline std::string Left(std::string_view text, std::size_t n) {
    return std::string(text.substr(0, n));
}

// The text with &, <, >, " and ' written as entities, for XML and HTML.
std::string EscapeMarkup(std::string_view text);
// The same appended to out, for writers that build a whole file in one buffer.
void AppendEscapedMarkup(std::string& out, std::string_view text);

// Strips blanks, tabs, CR and LF from both ends.
std::string_view TrimAscii(std::string_view text);

}  // namespace kestrel
