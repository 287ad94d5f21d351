#include "core/interchange/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "core/common/errors.h"
#include "core/store/record_file.h"

namespace kestrel {

void WriteExportFile(const std::string& path, std::string_view content) {
    std::string temp = path + ".tmpXXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        throw IoError(errno, path);
    }
    const auto failWith = [&](int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw IoError(err, path);
    };
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            failWith(errno);
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; an export is a document like any other.
    if (::fchmod(fd, 0644) != 0 || ::fsync(fd) != 0) {
        failWith(errno);
    }
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw IoError(err, path);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        throw IoError(err, path);
    }
    SyncDirectoryOf(path);
}

}  // namespace kestrel
