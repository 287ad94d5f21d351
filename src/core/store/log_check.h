#pragma once
// The consistency check of a log's three files, and the repair of what the files themselves
// determine: index entries missing at the end of the .LID (rebuilt from the QSO records they
// index) and a trailing partial record (cut off). Nothing else is changed, and no QSO is ever
// removed; the rest is reported for the operator to decide.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/store/journal.h"
#include "core/store/log_paths.h"

namespace kestrel {

enum class CheckDepth {
    Quick,  // counts and the last records: cheap enough for every opening
    Full,   // every index entry and every QSO's master record
};

struct LogCheckReport {
    std::int32_t qsoCount = 0;
    std::int32_t indexCount = 0;
    std::int32_t masterCount = 0;
    // Bytes of a trailing partial record per file (index by LogFile).
    std::array<std::int64_t, kLogFileCount> partialBytes{};
    // QSO record numbers without an index entry at the end of the index: first..qsoCount-1.
    std::int32_t firstUnindexed = 0;
    std::int32_t unindexed = 0;
    // Findings no repair can settle from the files alone (German, Windows-1252).
    std::vector<std::string> unrepairable;

    [[nodiscard]] bool Repairable() const;
    [[nodiscard]] bool Clean() const { return !Repairable() && unrepairable.empty(); }
    // Every finding as German lines (Windows-1252), repairable ones first.
    [[nodiscard]] std::vector<std::string> Lines(const LogPaths& log) const;
};

LogCheckReport CheckLog(const LogPaths& log, CheckDepth depth);

// Mends the repairable findings as one change under the log's lock and returns the check
// made under that lock before the change.
LogCheckReport RepairLog(const LogPaths& log);

}  // namespace kestrel
