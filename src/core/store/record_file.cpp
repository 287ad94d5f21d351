#include "core/store/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/common/errors.h"
#include "core/store/fault_injection.h"

namespace kestrel {

std::optional<RecordFile> RecordFile::OpenExisting(const std::string& path, bool writable) {
    const int fd = ::open(path.c_str(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw IoError(errno);
    }
    return RecordFile(fd, path, false);
}

RecordFile RecordFile::OpenOrCreate(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    bool created = false;
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) {
            fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
        }
    }
    if (fd < 0) {
        throw IoError(errno);
    }
    return RecordFile(fd, path, created);
}

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(other.fd_), path_(std::move(other.path_)), created_(other.created_) {
    other.fd_ = -1;
}

RecordFile::~RecordFile() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::int64_t RecordFile::Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        throw IoError(errno);
    }
    return static_cast<std::int64_t>(st.st_size);
}

void RecordFile::ReadAt(std::int64_t offset, void* data, std::size_t size) const {
    auto* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd_, p + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError(errno);
        }
        if (n == 0) {
            // The record ended early: the file shrank under us.
            throw IoError(EIO);
        }
        done += static_cast<std::size_t>(n);
    }
}

void RecordFile::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
    IoPoint(IoCall::Write);
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd_, p + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError(errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void RecordFile::Sync() {
    IoPoint(IoCall::Sync);
    if (::fsync(fd_) != 0) {
        throw IoError(errno);
    }
    if (created_) {
        SyncDirectoryOf(path_);
        created_ = false;
    }
}

void RecordFile::Close() {
    const int fd = fd_;
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) {
        throw IoError(errno);
    }
}

void SyncDirectoryOf(const std::string& path) {
    IoPoint(IoCall::Sync);
    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        throw IoError(errno);
    }
    // Some file systems cannot flush a folder; the file itself is already on disk then.
    const int rc = ::fsync(fd);
    const int err = errno;
    ::close(fd);
    if (rc != 0 && err != EINVAL && err != EROFS) {
        throw IoError(err);
    }
}

}  // namespace kestrel
