#pragma once
// The DXCC country of a call sign from "DatenBanken/Kestrel.dxcc": one line per prefix,
// country name in columns 1 to 26, the prefix from column 34 to the end of the line.

#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

inline constexpr const char* kDxccDatabaseRelativePath = "DatenBanken/Kestrel.dxcc";

// BaseDir + "DatenBanken/Kestrel.dxcc".
std::string DxccDatabasePath(const std::string& baseDir);

// The caption for DxccLabel: "Land: " and columns 1 to 26 of the last line whose prefix the
// call begins with (case-sensitive). nullopt means "leave the label as it is": the file is
// missing, the call is empty or no line matches. Reads the whole file at every call; a read
// error throws IoError.
std::optional<std::string> LookupDxcc(const std::string& baseDir, std::string_view call);
std::optional<std::string> LookupDxccInFile(const std::string& path, std::string_view call);

}  // namespace kestrel
