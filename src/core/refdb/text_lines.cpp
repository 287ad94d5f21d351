#include "core/refdb/text_lines.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "core/common/errors.h"

namespace kestrel {
namespace {

// Closes the file on every way out, a read error included.
class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {}
    ~ReadOnlyFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
    [[nodiscard]] int Fd() const { return fd_; }

  private:
    int fd_;
};

std::string_view WithoutCr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

}  // namespace

bool ForEachLine(const std::string& path, const std::function<void(std::string_view)>& onLine) {
    const ReadOnlyFile file(path);
    if (file.Fd() < 0) {
        if (errno == ENOENT) {
            return false;
        }
        throw IoError(errno);
    }
    std::array<char, 64 * 1024> block{};
    std::string carry;  // the start of a line that runs over the block's end
    for (;;) {
        const ssize_t n = ::read(file.Fd(), block.data(), block.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError(errno);
        }
        if (n == 0) {
            break;
        }
        std::string_view rest(block.data(), static_cast<std::size_t>(n));
        for (std::size_t lf = rest.find('\n'); lf != std::string_view::npos; lf = rest.find('\n')) {
            if (carry.empty()) {
                onLine(WithoutCr(rest.substr(0, lf)));
            } else {
                carry.append(rest.substr(0, lf));
                onLine(WithoutCr(carry));
                carry.clear();
            }
            rest.remove_prefix(lf + 1);
        }
        carry.append(rest);
    }
    if (!carry.empty()) {
        onLine(WithoutCr(carry));
    }
    return true;
}

}  // namespace kestrel
