#include "core/station/station_files.h"

#include <algorithm>
#include <filesystem>

#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/common/file_io.h"
#include "core/store/qso_file.h"

namespace kestrel {

std::optional<std::string> ReadListFile(const std::string& path) {
    // MASTER.SCP and the call histories are a few megabytes at most.
    constexpr std::size_t kMaxListSize = 64 * 1024 * 1024;
    try {
        return ReadWholeFile(path, kMaxListSize);
    } catch (const IoError& e) {
        // One line: it stands among the station panel's notes.
        throw KestrelError(path + Cp1252FromUtf8(" kann nicht gelesen werden: ") + e.Reason());
    }
}

const std::vector<std::string>& LogCalls::For(const LogPaths& log) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(log.lidPath, ec);
    const std::uintmax_t now = ec ? 0 : size;
    if (log.lidPath == path_ && now == size_) {
        return calls_;
    }
    path_ = log.lidPath;
    size_ = now;
    calls_.clear();
    ScanLogIndex(log, [this](std::span<const LogIndexRecord> entries) {
        for (const LogIndexRecord& entry : entries) {
            calls_.push_back(entry.call.Str());
        }
    });
    std::sort(calls_.begin(), calls_.end());
    calls_.erase(std::unique(calls_.begin(), calls_.end()), calls_.end());
    return calls_;
}

}  // namespace kestrel
