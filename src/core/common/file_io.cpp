#include "core/common/file_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "core/common/codepage.h"
#include "core/common/errors.h"
#include "core/common/fault_injection.h"

namespace kestrel {
namespace {

// A signal that arrives during a call on a slow device (a network file system, a pipe) makes
// it fail with EINTR before it has done anything; it is simply asked again. Every such call
// of the program goes through here.
template <typename Call>
auto Retry(Call call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

// Opens without waiting for a writer (a FIFO) or a device, then keeps only regular files.
// Returns -1 with errno set on failure, EISDIR or EINVAL for what is not a regular file.
int OpenRegular(const std::string& path, int flags, mode_t mode) {
    const int fd = Retry([&] {
        return ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    });
    if (fd < 0) {
        return -1;
    }
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) {
        err = errno;
    } else if (!S_ISREG(st.st_mode)) {
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    }
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    // Regular files ignore the flag, but reads and writes must block as usual. Of the flags
    // F_SETFL changes the file holds none but those it was just opened with, so setting these
    // spares asking for them first.
    (void)::fcntl(fd, F_SETFL, flags & ~(O_CREAT | O_EXCL | O_TRUNC));
    return fd;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash + 1);
}

// The file a symbolic link finally names, so that a replace keeps the link and changes the
// file. A link to a file that does not exist yet names the file to create.
std::string ResolveLinks(const std::string& path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return current;
        }
        std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
        if (n < 0) {
            throw IoError(errno, path);
        }
        target.resize(static_cast<std::size_t>(n));
        if (!target.empty() && target.front() != '/') {
            const auto slash = current.find_last_of('/');
            target = (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) +
                     target;
        }
        current = std::move(target);
    }
    throw IoError(ELOOP, path);
}

}  // namespace

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = std::exchange(other.fd_, -1);
        path_ = std::move(other.path_);
    }
    return *this;
}

File::~File() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

struct stat File::Stat() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        throw IoError(errno, path_);
    }
    return st;
}

std::int64_t File::Size() const { return static_cast<std::int64_t>(Stat().st_size); }

std::size_t File::ReadUpTo(std::int64_t offset, void* data, std::size_t size) const {
    auto* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = Retry([&] {
            return ::pread(fd_, p + done, size - done,
                           static_cast<off_t>(offset) + static_cast<off_t>(done));
        });
        if (n < 0) {
            throw IoError(errno, path_);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void File::ReadAt(std::int64_t offset, void* data, std::size_t size) const {
    if (ReadUpTo(offset, data, size) < size) {
        // The file shrank under us, or was never as long as its caller took it to be.
        throw IoError(EIO, path_, Cp1252FromUtf8("Die Datei ist kürzer als erwartet"));
    }
}

void File::Write(std::string_view bytes) {
    IoPoint(IoCall::Write, path_);
    // A write may take fewer bytes than offered (a full disk's last blocks, a signal after
    // part of the bytes): the rest follows until all are taken or the call fails.
    while (!bytes.empty()) {
        const ssize_t n = Retry([&] { return ::write(fd_, bytes.data(), bytes.size()); });
        if (n < 0) {
            throw IoError(errno, path_);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void File::WriteAt(std::int64_t offset, const void* data, std::size_t size) {
    IoPoint(IoCall::Write, path_);
    const auto* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = Retry([&] {
            return ::pwrite(fd_, p + done, size - done,
                            static_cast<off_t>(offset) + static_cast<off_t>(done));
        });
        if (n < 0) {
            throw IoError(errno, path_);
        }
        done += static_cast<std::size_t>(n);
    }
}

void File::Flush() {
    IoPoint(IoCall::Sync, path_);
    if (::fsync(fd_) != 0) {
        throw IoError(errno, path_);
    }
}

void File::Truncate(std::int64_t size) {
    IoPoint(IoCall::Truncate, path_);
    if (Retry([&] { return ::ftruncate(fd_, static_cast<off_t>(size)); }) != 0) {
        throw IoError(errno, path_);
    }
}

bool File::TryLock(std::int64_t start, std::int64_t length) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(start);
    fl.l_len = static_cast<off_t>(length);
    if (Retry([&] { return ::fcntl(fd_, F_OFD_SETLK, &fl); }) == 0) {
        return true;
    }
    if (errno == EACCES || errno == EAGAIN) {
        return false;
    }
    throw IoError(errno, path_);
}

void File::StartWriteback() {
    // Failure is harmless: the Flush that follows does all the work then.
    (void)::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

void File::Close() {
    const int fd = std::exchange(fd_, -1);
    // Linux closes the descriptor even when close reports EINTR; asking again could close a
    // descriptor another thread has just been given.
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
        throw IoError(errno, path_);
    }
}

int File::Release() { return std::exchange(fd_, -1); }

std::optional<File> OpenExistingFile(const std::string& path, int flags) {
    const int fd = OpenRegular(path, flags & ~(O_CREAT | O_EXCL), 0);
    if (fd < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        ThrowIoError(errno, path);
    }
    return File(fd, path);
}

File OpenOrCreateFile(const std::string& path, bool& created) {
    created = false;
    int fd = OpenRegular(path, O_RDWR, 0);
    if (fd < 0 && errno == ENOENT) {
        // Exclusive, so that of two programs creating the file at once only one believes it
        // made it (and flushes its folder entry).
        fd = OpenRegular(path, O_RDWR | O_CREAT | O_EXCL, 0644);
        created = fd >= 0;
        if (fd < 0 && errno == EEXIST) {
            fd = OpenRegular(path, O_RDWR, 0);
        }
    }
    if (fd < 0) {
        ThrowIoError(errno, path);
    }
    return File(fd, path);
}

File CreateNewFile(const std::string& path, unsigned mode) {
    const int fd = OpenRegular(path, O_RDWR | O_CREAT | O_EXCL, static_cast<mode_t>(mode));
    if (fd < 0) {
        ThrowIoError(errno, path);
    }
    return File(fd, path);
}

std::string ReadWholeFile(const File& file, std::size_t limit) {
    const std::int64_t size = file.Size();
    if (size < 0 || static_cast<std::uint64_t>(size) > limit) {
        throw IoError(EFBIG, file.Path(),
                      Cp1252FromUtf8("Die Datei ist zu groß (" + std::to_string(size) +
                                     " Bytes, höchstens " + std::to_string(limit) +
                                     " erlaubt)"));
    }
    // Bytes the file gains while it is read are left for the next reading.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    bytes.resize(file.ReadUpTo(0, bytes.data(), bytes.size()));
    return bytes;
}

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit) {
    const std::optional<File> file = OpenExistingFile(path, O_RDONLY);
    if (!file) {
        return std::nullopt;
    }
    return ReadWholeFile(*file, limit);
}

AtomicReplace::AtomicReplace(const std::string& path)
    : target_(ResolveLinks(path)), tempPath_(target_ + ".tmpXXXXXX") {
    // A name of its own: two writers of one file, or a temporary file a crash left behind,
    // never meet.
    const int fd = Retry([&] { return ::mkostemp(tempPath_.data(), O_CLOEXEC); });
    if (fd < 0) {
        throw IoError(errno, path);
    }
    temp_ = File(fd, tempPath_);
}

AtomicReplace::~AtomicReplace() {
    if (temp_.IsOpen()) {
        temp_ = File();
        ::unlink(tempPath_.c_str());
    }
}

void AtomicReplace::Commit() {
    try {
        struct stat old {};
        const bool existed = ::stat(target_.c_str(), &old) == 0;
        // mkostemp makes the file private; the new version is the file it replaces.
        if (::fchmod(temp_.Descriptor(), existed ? (old.st_mode & 07777) : 0644) != 0) {
            throw IoError(errno, tempPath_);
        }
        if (existed) {
            // Only root may give a file away; an ordinary user's file is theirs already.
            (void)::fchown(temp_.Descriptor(), old.st_uid, old.st_gid);
        }
        // The bytes first: a rename that reached the disk before them would leave an empty
        // or torn file under the target's name after a power cut.
        temp_.Flush();
        temp_.Close();
        IoPoint(IoCall::Rename, target_);
        if (::rename(tempPath_.c_str(), target_.c_str()) != 0) {
            throw IoError(errno, target_);
        }
    } catch (...) {
        temp_ = File();
        ::unlink(tempPath_.c_str());
        throw;
    }
    SyncDirectoryOf(target_);
}

void ReplaceFile(const std::string& path, std::string_view content) {
    AtomicReplace file(path);
    file.Write(content);
    file.Commit();
}

void SyncDirectoryOf(const std::string& path) {
    IoPoint(IoCall::SyncFolder, path);
    const std::string dir = FolderOf(path);
    const int fd = Retry([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        throw IoError(errno, dir);
    }
    const File folder(fd, dir);
    // Some file systems cannot flush a folder; the file itself is already on disk then.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) {
        throw IoError(errno, dir);
    }
}

void RenameFile(const std::string& from, const std::string& to) {
    IoPoint(IoCall::Rename, from);
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw IoError(errno, from);
    }
}

void RemoveFile(const std::string& path) {
    IoPoint(IoCall::Remove, path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw IoError(errno, path);
    }
}

void ThrowIoError(int errorNumber, const std::string& path) {
    if (errorNumber == EINVAL) {
        throw IoError(EINVAL, path,
                      Cp1252FromUtf8("Keine gewöhnliche Datei (Pipe, Gerät oder Socket)"));
    }
    throw IoError(errorNumber, path);
}

}  // namespace kestrel
