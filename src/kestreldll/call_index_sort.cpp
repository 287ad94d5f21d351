#include "kestreldll/call_index_sort.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kestreldll/kestrel_dll.h"

namespace kestreldll {
namespace {

// The whole file is sorted in this table: no allocation per call. Callers must not run two
// sorts at the same time.
CallIndexRecord gTable[kTableCapacity];

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int ReadAll(int fd, void* data, std::size_t size) {
    auto* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        if (n == 0) {
            return EIO;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int WriteAll(int fd, const void* data, std::size_t size) {
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, p + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

int SyncFolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        return errno;
    }
    if (::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS) {
        return errno;
    }
    return fd.Close();
}

}  // namespace

bool KeyLess(const CallIndexRecord& a, const CallIndexRecord& b) {
    const std::size_t la = std::min<std::size_t>(a.bytes[0], 19);
    const std::size_t lb = std::min<std::size_t>(b.bytes[0], 19);
    const int c = std::memcmp(a.bytes.data() + 1, b.bytes.data() + 1, std::min(la, lb));
    if (c != 0) {
        return c < 0;
    }
    return la < lb;
}

void Quicksort(CallIndexRecord* records, std::int32_t lo, std::int32_t hi) {
    // The smaller side is sorted by recursion and the larger one by the loop, so the stack
    // stays logarithmic even for inputs that defeat the middle pivot. The result is the same
    // as sorting both sides recursively: the two ranges do not overlap.
    while (lo < hi) {
        std::int32_t i = lo;
        std::int32_t j = hi;
        const CallIndexRecord pivot = records[lo + (hi - lo) / 2];
        do {
            while (KeyLess(records[i], pivot)) {
                ++i;
            }
            while (KeyLess(pivot, records[j])) {
                --j;
            }
            if (i <= j) {
                std::swap(records[i], records[j]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j - lo < hi - i) {
            if (lo < j) {
                Quicksort(records, lo, j);
            }
            lo = i;
        } else {
            if (i < hi) {
                Quicksort(records, i, hi);
            }
            hi = j;
        }
    }
}

int SortCallIndexFile(const char* path) {
    if (path == nullptr) {
        return EINVAL;
    }
    // Replace the file a link points to, not the link.
    char resolved[PATH_MAX];
    if (::realpath(path, resolved) == nullptr) {
        return errno;
    }
    const std::string target(resolved);

    std::int32_t count = 0;
    mode_t mode = 0644;
    {
        Fd in(::open(target.c_str(), O_RDONLY | O_CLOEXEC));
        if (in.get() < 0) {
            return errno;
        }
        struct stat st {};
        if (::fstat(in.get(), &st) != 0) {
            return errno;
        }
        mode = st.st_mode & 07777;
        const auto size = static_cast<std::int64_t>(st.st_size);
        if (size % static_cast<std::int64_t>(sizeof(CallIndexRecord)) != 0) {
            return EIO;
        }
        if (size / static_cast<std::int64_t>(sizeof(CallIndexRecord)) > kTableCapacity) {
            return EFBIG;
        }
        count = static_cast<std::int32_t>(size / static_cast<std::int64_t>(sizeof(CallIndexRecord)));
        if (const int err = ReadAll(in.get(), gTable, static_cast<std::size_t>(count) * sizeof(CallIndexRecord)); err != 0) {
            return err;
        }
        if (const int err = in.Close(); err != 0) {
            return err;
        }
    }

    if (count >= 2) {
        Quicksort(gTable, 0, count - 1);
    }

    const std::string tmp = target + ".sort-" + std::to_string(::getpid());
    Fd out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
    if (out.get() < 0) {
        return errno;
    }
    int err = WriteAll(out.get(), gTable, static_cast<std::size_t>(count) * sizeof(CallIndexRecord));
    if (err == 0 && ::fsync(out.get()) != 0) {
        err = errno;
    }
    if (const int closeErr = out.Close(); err == 0) {
        err = closeErr;
    }
    if (err == 0 && ::rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        ::unlink(tmp.c_str());
        return err;
    }
    return SyncFolderOf(target);
}

}  // namespace kestreldll

void SortiereCallIndex(const char* path) {
    const int err = kestreldll::SortCallIndexFile(path);
    errno = err;
}
