#pragma once
// The limits the 16-bit record numbers put on a log, and the messages that refuse them.

#include <cstdint>
#include <string>

#include "core/common/errors.h"
#include "core/store/log_paths.h"

namespace kestrel {

// Record numbers are 16 bits wide in the index and in the list windows, so a log holds at
// most 65,536 QSOs and a master-data file at most 65,536 records.
constexpr std::int64_t kMaxRecordsPerFile = 65'536;

// "Das Log ist voll: ..." for the QSO file and its index.
LimitError LogFullError();
// "Die Stammdaten-Datei ist voll: ..." for the master-data file.
LimitError MasterFileFullError();

// A file that holds more whole records than its numbers can address did not come from a log
// we wrote; it is refused with the full-log message and its path before it is read whole.
void RefuseOversizedFile(const std::string& path, std::int64_t count, bool masterFile);

// A save appends to the QSO file and the index: refuses before the first byte of a save
// (also before a new master record) when either is full.
void RefuseWhenLogFull(const LogPaths& log);

// The log's files are named after the own call sign; without one they would be the hidden
// files "Log/.LOG" and so on, which no later start shows. Refuses every write then.
void RefuseWithoutOwnCall(const std::string& myCall);

}  // namespace kestrel
