#pragma once
// The logbook status: file names, record counts and first and last dates of the current log's
// QSO file and master-data file.

#include <optional>
#include <string>

#include "core/store/log_paths.h"

namespace kestrel {

struct LogbookStatus {
    std::string logFileName;     // Label9
    std::string qsoCount;        // Label10
    std::string firstQsoDate;    // Label11
    std::string lastQsoDate;     // Label12
    std::string masterFileName;  // Label13
    std::string masterCount;     // Label14
    std::string firstMasterDate; // Label15
    std::string lastMasterDate;  // Label16
    // Set when a record file could not be read; the values after the failing step stay empty.
    std::optional<std::string> error;
};

// Reads the counts and dates. A missing file counts 0; an empty or missing file shows empty
// dates, never text from an unset record.
LogbookStatus ReadLogbookStatus(const LogPaths& log);

}  // namespace kestrel
