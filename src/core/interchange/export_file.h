#pragma once
// Writing an export file: the whole text at once into a temporary file beside the target,
// flushed, then renamed over it, so an interrupted export never leaves half a file under the
// name the operator chose (and an older file of that name survives a failure).

#include <string>
#include <string_view>

namespace kestrel {

// Throws IoError; the temporary file is removed then.
void WriteExportFile(const std::string& path, std::string_view content);

}  // namespace kestrel
