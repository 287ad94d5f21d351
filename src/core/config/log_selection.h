#pragma once
// Choosing a log means choosing an own call sign: the log's files carry its name.

#include <string>
#include <string_view>

#include "core/store/log_paths.h"

namespace kestrel {

// The call sign a chosen QSO file stands for: its own name up to the first ".", in capitals,
// at most 80 characters. Throws KestrelError when the name gives no call sign, before
// anything has changed.
std::string LogNameOfFile(std::string_view path);

// Files of the log in the log folder whose names differ from the program's names only in
// letter case ("dl1abc.log" for "DL1ABC.LOG", as copied from a Windows disk) are renamed to
// the names the program uses, so the log is found now and at every later start. A file that
// already has the exact name is never replaced. Throws IoError when a rename fails.
void AdoptLogFileNames(const LogPaths& paths);

}  // namespace kestrel
