#include "core/refdb/dxcc_lookup.h"

#include "core/refdb/text_lines.h"

namespace kestrel {
namespace {

constexpr std::size_t kCountryColumns = 26;
constexpr std::size_t kPrefixColumn = 34;  // 1-based; the prefix runs to the line's end

}  // namespace

std::string DxccDatabasePath(const std::string& baseDir) {
    return baseDir + kDxccDatabaseRelativePath;
}

std::optional<std::string> LookupDxcc(const std::string& baseDir, std::string_view call) {
    return LookupDxccInFile(DxccDatabasePath(baseDir), call);
}

std::optional<std::string> LookupDxccInFile(const std::string& path, std::string_view call) {
    // Every match overwrites the one before: the database lists a more specific prefix after
    // the shorter one it extends, so the last match is the most specific.
    std::optional<std::string> caption;
    ForEachLine(path, [&](std::string_view line) {
        // The first character rules out almost every line before the full comparison.
        if (line.size() < kPrefixColumn || call.empty() || line[kPrefixColumn - 1] != call.front()) {
            return;
        }
        const std::string_view prefix = line.substr(kPrefixColumn - 1);
        if (call.starts_with(prefix)) {
            caption = "Land: " + std::string(line.substr(0, kCountryColumns));
        }
    });
    return caption;
}

}  // namespace kestrel
