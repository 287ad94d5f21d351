#include "core/station/station_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/store/qso_file.h"

namespace kestrel {

namespace {

[[noreturn]] void Refuse(const std::string& path, const std::string& reason) {
    throw KestrelError(path + Cp1252FromUtf8(" kann nicht gelesen werden: ") + reason);
}

}  // namespace

std::optional<std::string> ReadListFile(const std::string& path) {
    // O_NONBLOCK: a FIFO or device in place of the file must not hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        Refuse(path, std::strerror(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        Refuse(path, std::strerror(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        Refuse(path, Cp1252FromUtf8("keine gewöhnliche Datei"));
    }
    std::string content(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::read(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            Refuse(path, std::strerror(errno));
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    content.resize(done);
    return content;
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
