#include "core/refdb/text_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/errors.h"
#include "core/store/record_file.h"

namespace kestrel {

BlockReader::BlockReader(const std::string& path)
    : fd_(OpenRegularFile(path, O_RDONLY)), path_(path) {}

BlockReader::~BlockReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::string_view BlockReader::Next() {
    for (;;) {
        const ssize_t n = ::read(fd_, block_.data(), block_.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError(errno, path_);
        }
        return {block_.data(), static_cast<std::size_t>(n)};
    }
}

}  // namespace kestrel
