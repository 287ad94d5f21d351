#pragma once
// Converts the amateur radio country file "cty.dat" (entities with their prefixes and
// exact calls) into the fixed-column DXCC database that LookupDxcc reads.

#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "core/common/errors.h"

namespace kestrel {

// The country file does not have the expected shape; nothing has been written then.
class CtyFormatError : public KestrelError {
  public:
    using KestrelError::KestrelError;
};

struct DxccConversion {
    std::string text;  // the database, CRLF line ends
    std::size_t countries = 0;
    std::size_t prefixes = 0;
    std::size_t exactCalls = 0;
    std::size_t renamed = 0;  // countries that took their name from the name table
};

inline constexpr const char* kCountryNamesRelativePath = "DatenBanken/Laendernamen.txt";

// The table of the names the program shows for the countries, by the country file's primary
// prefix (its eighth header field: "DL", "OK", "3D2/c"), so that a refresh from the English
// country file keeps the German names. One "PREFIX;Name" per line (Windows-1252, CRLF or
// LF); blank lines and lines starting with "#" are comments. A line without ";", without
// prefix or without name throws CtyFormatError naming the line; a later line for the same
// prefix replaces an earlier one.
using CountryNames = std::map<std::string, std::string, std::less<>>;
CountryNames ParseCountryNames(std::string_view table);

// One line per prefix: the name cut or padded to 26 columns, blanks up to column 33, the
// prefix from column 34. Ordered for the last-match rule: every prefix comes after all
// shorter ones (so the most specific one wins), exact calls of single stations after all
// prefixes. Zone and position overrides in the country file are dropped; entities marked "*"
// count for other awards only and are left out, so their calls fall to their DXCC country.
// A country whose primary prefix the name table lists gets the table's name; the others keep
// the country file's.
DxccConversion ConvertCtyToDxcc(std::string_view cty, const CountryNames& names = {});

}  // namespace kestrel
