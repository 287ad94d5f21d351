#include "core/refdb/dok_lookup.h"

#include <vector>

#include "core/refdb/database_scan.h"

namespace kestrel {
namespace {

constexpr std::size_t kClubColumn = 30;  // 1-based
constexpr std::size_t kClubColumns = 30;

}  // namespace

std::string DokDatabasePath(const std::string& baseDir) {
    return baseDir + kDokDatabaseRelativePath;
}

std::optional<std::string> LookupDok(const std::string& baseDir, std::string_view dok) {
    return LookupDokInFile(DokDatabasePath(baseDir), dok);
}

std::optional<std::string> LookupDokInFile(const std::string& path, std::string_view dok) {
    if (dok.empty()) {
        return std::nullopt;
    }
    // Only lines that begin with the DOK's first two characters can match.
    CandidateTest test;
    test.column = 0;
    test.first = dok[0];
    if (dok.size() > 1) {
        test.checkNext = true;
        test.next[0] = test.next[1] = test.next[2] = dok[1];
    }
    thread_local std::vector<std::size_t> candidates;
    candidates.clear();
    const auto text = ReadDatabaseFindingCandidates(path, test, candidates);
    if (!text) {
        return std::nullopt;
    }
    // A prefix test: "B1" also matches the lines of B10 to B19, and the last one wins.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const std::string_view line = LineAt(*text, *it);
        if (line.starts_with(dok)) {
            const std::string_view club = line.size() >= kClubColumn
                                              ? line.substr(kClubColumn - 1, kClubColumns)
                                              : std::string_view();
            return "OV: " + std::string(club);
        }
    }
    return std::nullopt;
}

}  // namespace kestrel
