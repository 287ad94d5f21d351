#pragma once
// Reading the station's list files (MASTER.SCP, call histories) and the log's calls.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/store/log_paths.h"

namespace kestrel {

// The whole file; nullopt when it does not exist. A file that exists but cannot be read, is
// no regular file or is larger than any list of calls throws KestrelError naming the path and
// the reason, in one line.
std::optional<std::string> ReadListFile(const std::string& path);

// The distinct calls of the log index, read again only when the index has grown or shrunk.
class LogCalls {
  public:
    const std::vector<std::string>& For(const LogPaths& log);

  private:
    std::string path_;
    std::uintmax_t size_ = 0;
    std::vector<std::string> calls_;
};

}  // namespace kestrel
