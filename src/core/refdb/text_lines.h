#pragma once
// Line-by-line reading of the reference databases: single-byte text with CRLF or LF line
// ends, read in blocks so that a look-up over the whole file allocates almost nothing.

#include <functional>
#include <string>
#include <string_view>

namespace kestrel {

// Calls onLine for every line in file order, without its line end (a CR before the LF is
// dropped; a last line without line end counts too). Returns false without calling onLine
// when the file does not exist; throws IoError when it cannot be opened or read.
bool ForEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine);

}  // namespace kestrel
