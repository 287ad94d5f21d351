#pragma once

#include <string>

namespace kestrel {

// The four files of one log; every record operation works on the log these name.
struct LogPaths {
    std::string logPath;  // QSO file (.LOG)
    std::string lidPath;  // log index (.LID)
    std::string stdPath;  // master data (.STD)
    std::string sidPath;  // formed with the others, never opened
};

}  // namespace kestrel
