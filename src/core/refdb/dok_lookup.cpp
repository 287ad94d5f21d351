#include "core/refdb/dok_lookup.h"

#include "core/refdb/text_lines.h"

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
    std::optional<std::string> caption;
    ForEachLine(path, [&](std::string_view line) {
        // A prefix test: "B1" also matches the lines of B10 to B19, and the last one wins.
        if (!line.starts_with(dok)) {
            return;
        }
        const std::string_view club = line.size() >= kClubColumn
                                          ? line.substr(kClubColumn - 1, kClubColumns)
                                          : std::string_view();
        caption = "OV: " + std::string(club);
    });
    return caption;
}

}  // namespace kestrel
