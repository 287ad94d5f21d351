#include "core/store/journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include "core/common/codepage.h"
#include "core/store/fault_injection.h"
#include "core/store/record_file.h"

namespace kestrel {
namespace {

constexpr char kMagic[] = "KESTREL-JOURNAL 1\n";
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;

std::chrono::milliseconds& LockWait() {
    static std::chrono::milliseconds wait{5'000};
    return wait;
}

std::string StemOf(const LogPaths& log) {
    const std::string& p = log.logPath;
    const auto slash = p.find_last_of('/');
    const auto dot = p.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        return p.substr(0, dot);
    }
    return p;
}

std::uint64_t Checksum(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ULL;
    for (const unsigned char c : bytes) {
        h = (h ^ c) * 1099511628211ULL;
    }
    return h;
}

template <typename T>
void Put(std::string& out, T value) {
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.append(raw, sizeof(T));
}

template <typename T>
bool Take(const std::string& in, std::size_t& pos, T& value) {
    if (in.size() - pos < sizeof(T)) {
        return false;
    }
    std::memcpy(&value, in.data() + pos, sizeof(T));
    pos += sizeof(T);
    return true;
}

std::string ReadAll(int fd, const std::string& path) {
    std::string content;
    char buf[1 << 16];
    while (true) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError(errno, path);
        }
        if (n == 0) {
            return content;
        }
        content.append(buf, static_cast<std::size_t>(n));
    }
}

void WriteAll(int fd, const char* data, std::size_t size, off_t offset, const std::string& path) {
    std::size_t done = 0;
    while (done < size) {
        IoPoint(IoCall::Write, path);
        const ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw IoError(errno, path);
        }
        done += static_cast<std::size_t>(n);
    }
}

void SyncFd(int fd, const std::string& path) {
    IoPoint(IoCall::Sync, path);
    if (::fsync(fd) != 0) {
        throw IoError(errno, path);
    }
}

// Closes on every path out.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
};

std::optional<JournalImage> Parse(const std::string& content) {
    if (content.size() < kMagicSize + sizeof(std::uint64_t) ||
        content.compare(0, kMagicSize, kMagic) != 0) {
        return std::nullopt;
    }
    const std::size_t bodyEnd = content.size() - sizeof(std::uint64_t);
    std::uint64_t sum = 0;
    std::memcpy(&sum, content.data() + bodyEnd, sizeof sum);
    const std::string body = content.substr(0, bodyEnd);
    if (Checksum(body) != sum) {
        return std::nullopt;
    }
    JournalImage image;
    std::size_t pos = kMagicSize;
    for (auto& size : image.oldSizes) {
        if (!Take(body, pos, size)) {
            return std::nullopt;
        }
    }
    std::uint32_t count = 0;
    if (!Take(body, pos, count)) {
        return std::nullopt;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        JournalImage::Saved s;
        std::uint8_t file = 0;
        std::uint32_t length = 0;
        if (!Take(body, pos, file) || !Take(body, pos, s.offset) || !Take(body, pos, length) ||
            file >= kLogFileCount || s.offset < 0 || body.size() - pos < length) {
            return std::nullopt;
        }
        s.file = static_cast<LogFile>(file);
        s.bytes = body.substr(pos, length);
        pos += length;
        image.saved.push_back(std::move(s));
    }
    if (pos != body.size()) {
        return std::nullopt;
    }
    return image;
}

}  // namespace

const std::string& PathOf(const LogPaths& log, LogFile file) {
    switch (file) {
        case LogFile::Qso:
            return log.logPath;
        case LogFile::Index:
            return log.lidPath;
        case LogFile::Master:
            break;
    }
    return log.stdPath;
}

std::string JournalPathOf(const LogPaths& log) { return StemOf(log) + ".JNL"; }
std::string LockPathOf(const LogPaths& log) { return StemOf(log) + ".LCK"; }

void WriteJournal(const std::string& path, const JournalImage& image) {
    std::string body(kMagic, kMagicSize);
    for (const auto size : image.oldSizes) {
        Put(body, size);
    }
    Put(body, static_cast<std::uint32_t>(image.saved.size()));
    for (const auto& s : image.saved) {
        Put(body, static_cast<std::uint8_t>(s.file));
        Put(body, s.offset);
        Put(body, static_cast<std::uint32_t>(s.bytes.size()));
        body += s.bytes;
    }
    Put(body, Checksum(body));
    const Fd out{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)};
    if (out.fd < 0) {
        throw IoError(errno, path);
    }
    WriteAll(out.fd, body.data(), body.size(), 0, path);
    SyncFd(out.fd, path);
    SyncDirectoryOf(path);
}

JournalRead ReadJournal(const std::string& path) {
    JournalRead result;
    const Fd in{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    if (in.fd < 0) {
        if (errno == ENOENT) {
            return result;
        }
        throw IoError(errno, path);
    }
    result.exists = true;
    result.image = Parse(ReadAll(in.fd, path));
    return result;
}

void RollBack(const LogPaths& log, const JournalImage& image) {
    for (std::size_t f = 0; f < kLogFileCount; ++f) {
        const auto file = static_cast<LogFile>(f);
        const std::string& path = PathOf(log, file);
        const std::int64_t oldSize = image.oldSizes[f];
        if (oldSize < 0) {
            IoPoint(IoCall::Remove, path);
            if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
                throw IoError(errno, path);
            }
            continue;
        }
        const Fd fd{::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)};
        if (fd.fd < 0) {
            throw IoError(errno, path);
        }
        IoPoint(IoCall::Truncate, path);
        if (::ftruncate(fd.fd, static_cast<off_t>(oldSize)) != 0) {
            throw IoError(errno, path);
        }
        for (const auto& s : image.saved) {
            if (s.file == file) {
                WriteAll(fd.fd, s.bytes.data(), s.bytes.size(), static_cast<off_t>(s.offset), path);
            }
        }
        SyncFd(fd.fd, path);
    }
    SyncDirectoryOf(log.logPath);
}

void RemoveJournal(const std::string& path) {
    IoPoint(IoCall::Remove, path);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        throw IoError(errno, path);
    }
    SyncDirectoryOf(path);
}

LogBusyError::LogBusyError()
    : KestrelError(Cp1252FromUtf8("Das Log wird gerade von einem anderen Arbeitsplatz "
                                  "geschrieben – bitte erneut versuchen.")) {}

std::string ChangeOutcomeLine(bool rolledBack) {
    return Cp1252FromUtf8(rolledBack ? "Das Log blieb unverändert."
                                     : "Das Log wird beim nächsten Öffnen auf den Stand vor "
                                       "dieser Änderung zurückgesetzt.");
}

namespace {

int OpenLockFile(const LogPaths& log) {
    const std::string path = LockPathOf(log);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        throw IoError(errno, path);
    }
    return fd;
}

bool TryLock(int fd, const std::string& path) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 0;
    while (::fcntl(fd, F_SETLK, &fl) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno == EACCES || errno == EAGAIN) {
            return false;
        }
        const int err = errno;
        ::close(fd);
        throw IoError(err, path);
    }
    return true;
}

}  // namespace

LogLock LogLock::Acquire(const LogPaths& log) {
    const int fd = OpenLockFile(log);
    // Polled rather than F_SETLKW: a blocking wait cannot be bounded, and a station whose
    // partner hangs must get its answer within seconds.
    const auto deadline = std::chrono::steady_clock::now() + LockWait();
    auto pause = std::chrono::milliseconds(1);
    while (!TryLock(fd, LockPathOf(log))) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            throw LogBusyError();
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return LogLock(fd);
}

std::optional<LogLock> LogLock::TryAcquire(const LogPaths& log) {
    const int fd = OpenLockFile(log);
    if (!TryLock(fd, LockPathOf(log))) {
        ::close(fd);
        return std::nullopt;
    }
    return LogLock(fd);
}

LogLock::~LogLock() {
    if (fd_ >= 0) {
        // Closing the file releases the lock.
        ::close(fd_);
    }
}

std::chrono::milliseconds SetLockWait(std::chrono::milliseconds wait) {
    return std::exchange(LockWait(), wait);
}

Recovery RecoverLogLocked(const LogPaths& log) {
    const std::string path = JournalPathOf(log);
    const JournalRead journal = ReadJournal(path);
    if (!journal.exists) {
        return Recovery::Nothing;
    }
    if (!journal.image) {
        // Its writer died while writing it, before any record file was touched.
        RemoveJournal(path);
        return Recovery::TornJournalRemoved;
    }
    RollBack(log, *journal.image);
    RemoveJournal(path);
    return Recovery::RolledBack;
}

Recovery RecoverLog(const LogPaths& log) {
    // Readers take no lock, so most openings cost one failed open and nothing more.
    if (::access(JournalPathOf(log).c_str(), F_OK) != 0) {
        return Recovery::Nothing;
    }
    const auto lock = LogLock::TryAcquire(log);
    if (!lock) {
        return Recovery::Busy;
    }
    return RecoverLogLocked(log);
}

std::string RecoveryMessage(Recovery recovery) {
    switch (recovery) {
        case Recovery::RolledBack:
            return Cp1252FromUtf8(
                "Eine abgebrochene Änderung am Log wurde zurückgenommen; das Log ist auf dem "
                "Stand davor.");
        case Recovery::TornJournalRemoved:
            return Cp1252FromUtf8(
                "Eine abgebrochene Änderung am Log hatte noch nichts geschrieben; das Log ist "
                "unverändert.");
        case Recovery::Nothing:
        case Recovery::Busy:
            break;
    }
    return {};
}

}  // namespace kestrel
