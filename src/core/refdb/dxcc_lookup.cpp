#include "core/refdb/dxcc_lookup.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/refdb/database_scan.h"

namespace kestrel {
namespace {

constexpr std::size_t kCountryColumns = 26;
constexpr std::size_t kPrefixColumn = 34;  // 1-based; the prefix runs to the line's end

// The prefix of a line: column 34 to the end of the line; empty for a line of 33 characters
// or fewer, which never matches.
std::string_view PrefixOf(std::string_view line) {
    return line.size() >= kPrefixColumn ? line.substr(kPrefixColumn - 1) : std::string_view();
}

}  // namespace

std::string DxccDatabasePath(const std::string& baseDir) {
    return baseDir + kDxccDatabaseRelativePath;
}

std::optional<std::string> LookupDxcc(const std::string& baseDir, std::string_view call) {
    return LookupDxccInFile(DxccDatabasePath(baseDir), call);
}

std::optional<std::string> LookupDxccInFile(const std::string& path, std::string_view call) {
    // A line can only match when its prefix column holds the call's first character and the
    // next one holds the call's second character or ends the line. The whole file is read
    // even for an empty call, so that a file that cannot be read says so at once.
    CandidateTest test;
    test.column = kPrefixColumn - 1;
    test.first = call.empty() ? '\0' : call[0];
    if (call.size() > 1) {
        test.checkNext = true;
        test.next[0] = call[1];
        test.next[1] = '\r';
        test.next[2] = '\n';
    }
    // Every match overwrites the one before: the database lists a more specific prefix after
    // the shorter one it extends, so the last match is the most specific.
    std::optional<std::string> caption;
    ScanDatabase(path, test, [&](std::string_view line) {
        const std::string_view prefix = PrefixOf(line);
        if (!call.empty() && !prefix.empty() && call.starts_with(prefix)) {
            if (!caption) {
                caption.emplace("Land: ");
            }
            caption->replace(6, std::string::npos, line.substr(0, kCountryColumns));
        }
    });
    return caption;
}

std::vector<std::optional<std::string>> LookupDxccCountries(const std::string& path,
                                                            std::span<const std::string> calls) {
    std::vector<std::optional<std::string>> countries(calls.size());
    const auto text = ReadDatabase(path);
    if (!text) {
        return countries;
    }
    // One pass over the database for all calls: the last line of each prefix, then for each
    // call the last of the lines whose prefix it begins with.
    std::unordered_map<std::string_view, std::size_t> lastLineOf;
    ForEachLine(*text, [&lastLineOf](std::string_view line, std::size_t start) {
        const std::string_view prefix = PrefixOf(line);
        if (!prefix.empty()) {
            lastLineOf.insert_or_assign(prefix, start);
        }
    });
    for (std::size_t c = 0; c < calls.size(); ++c) {
        const std::string_view call = calls[c];
        std::optional<std::size_t> found;
        for (std::size_t n = 1; n <= call.size(); ++n) {
            const auto it = lastLineOf.find(call.substr(0, n));
            if (it != lastLineOf.end() && (!found || it->second > *found)) {
                found = it->second;
            }
        }
        if (found) {
            countries[c] = std::string(text->substr(*found, kCountryColumns));
        }
    }
    return countries;
}

}  // namespace kestrel
